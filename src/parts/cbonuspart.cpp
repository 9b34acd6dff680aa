// cbonuspart: stand-in for the bonus part; loads nothing, draws nothing.
#include "parts/cbonuspart.h"

bool CBonusPart::Load() { return true; }

void CBonusPart::Activate() {}

void CBonusPart::Draw() {}

void CBonusPart::Free() {}

bool CBonusPart::SwapCamera() { return false; }
