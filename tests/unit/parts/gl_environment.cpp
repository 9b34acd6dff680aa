// Opens the test window before the first GL test of the binary.
#include "unit/render/gl_window.h"

static testing::Environment* const glWindow = testing::AddGlobalTestEnvironment(new GLWindow);
