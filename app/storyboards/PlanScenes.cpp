#include "app/storyboards/Storyboards.h"

void registerPlanScenes() {}
