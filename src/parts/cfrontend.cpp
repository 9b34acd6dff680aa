// cfrontend: stand-in for the front end menu; loads the tune table, draws nothing.
#include "parts/cfrontend.h"

#include "base/log.h"
#include "music/cmenutext.h"

unsigned char panelVisible = 1;
float scrollSpeed = 2.0f;

bool CFrontEnd::Load()
{
    if (CMenuText::Initialise()) return true;
    LogMessage("Error initializing CMenuText()!");
    return false;
}

void CFrontEnd::Draw(int, float) {}

void CFrontEnd::Free() { CMenuText::Free(); }
