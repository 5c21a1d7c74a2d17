#pragma once

#include "app/home/HomeRowCell.h"

// A row of the main page's statistic or binary tables.
class MainPageTableViewCell : public HomeRowCell {};
