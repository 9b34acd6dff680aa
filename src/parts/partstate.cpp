// partstate: storage of the shared screen and fade values; see partstate.h.
#include "parts/partstate.h"

float screenWidth = 640.0f;
float screenHeight = 480.0f;
float scaleX = 1.0f;
float scaleY = 1.0f;

float introFadeIn = 1.0f;
float introFadeOut = 0.0f;
float sceneFade = 1.0f;
float sceneExitFade = 0.0f;
float bonusFade = 1.0f;
float outroFade = 1.0f;
unsigned char introLogoAlpha[3] = {0, 0, 0};
unsigned char outroTextAlpha = 0;
