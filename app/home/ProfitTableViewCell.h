#pragma once

#include "app/home/HomeRowCell.h"

// A row of the profits history: its title or a profit with its amount and date.
class ProfitTableViewCell : public HomeRowCell {};
