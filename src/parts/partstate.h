// partstate: the values the shell hands to the demo parts: the screen size chosen at start-up
// and the fade values the sequencer computes each frame. Written by the shell, read by the parts
// when they draw.
#pragma once

// Screen size in pixels (640 x 480 or 800 x 600) and the factors that map the virtual
// 640 x 480 layout onto it: x pixels = x * scaleX, y pixels = y * scaleY.
extern float screenWidth;
extern float screenHeight;
extern float scaleX;
extern float scaleY;

// Fade values 0.0 (clear) to 1.0 (black), a counter 0..255 times 1/255.
extern float introFadeIn;            // intro fade-in, starts at 1.0
extern float introFadeOut;           // intro fade-out, starts at 0.0
extern float sceneFade;              // Christmas scene fade-in and fade-out to the bonus part
extern float sceneExitFade;          // Christmas scene fade-out to the outro
extern float bonusFade;              // bonus part fade-in and fade-out
extern float outroFade;              // outro fade-in and fade-out
extern unsigned char introLogoAlpha[3];  // alphas of the intro's three logos
extern unsigned char outroTextAlpha;     // alpha of the outro's caption
