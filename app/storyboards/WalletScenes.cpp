#include "app/storyboards/Storyboards.h"

void registerWalletScenes() {}
