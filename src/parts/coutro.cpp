// coutro: stand-in for the outro; loads nothing, draws nothing.
#include "parts/coutro.h"

bool COutro::Load() { return true; }

void COutro::Activate() {}

void COutro::Draw() {}

void COutro::Free() {}
