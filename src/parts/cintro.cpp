// cintro: stand-in for the intro; loads nothing, draws nothing.
#include "parts/cintro.h"

bool CIntro::Load() { return true; }

void CIntro::Draw() {}

void CIntro::Free() {}
