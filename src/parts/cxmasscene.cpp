// cxmasscene: stand-in for the Christmas scene part; loads nothing, draws nothing.
#include "parts/cxmasscene.h"

unsigned char cameraMovement = 1;
float snowDensity = 2.0f;

bool CXmasScene::Load() { return true; }

void CXmasScene::Activate() {}

void CXmasScene::Step() {}

void CXmasScene::Free() {}

bool CXmasScene::SwapCamera() { return false; }
