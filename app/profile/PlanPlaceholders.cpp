#include "app/profile/PlanPlaceholders.h"

void PlanPlaceholderViewController::btnBackClick(platform::View&) {
    dismiss(true);
}
