/* nobgra: a preload library for the end-to-end tests. It stands in front of the GL library's
   glGetString and removes "GL_EXT_bgra" from the extension list, so the disk sees a driver
   without that extension. It notes on standard error that the list was asked for with a current
   context (the renderer's name), which shows the check ran after the window opened. */
#define _GNU_SOURCE
#include <GL/gl.h>
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#define HIDDEN_EXTENSION "GL_EXT_bgra"

typedef const GLubyte* (*GetStringFunction)(GLenum);

/* The list without the hidden name; words are copied one by one. */
static char* FilterList(const char* list)
{
    char* out = malloc(strlen(list) + 1);
    size_t used = 0;
    const char* p = list;
    if (!out) return NULL;
    while (*p) {
        size_t length = strcspn(p, " ");
        if (length && !(length == strlen(HIDDEN_EXTENSION) && strncmp(p, HIDDEN_EXTENSION, length) == 0)) {
            if (used) out[used++] = ' ';
            memcpy(out + used, p, length);
            used += length;
        }
        p += length;
        while (*p == ' ') p++;
    }
    out[used] = '\0';
    return out;
}

const GLubyte* glGetString(GLenum name)
{
    static GetStringFunction real;
    static char* filtered;
    const GLubyte* result;
    if (!real) real = (GetStringFunction)dlsym(RTLD_NEXT, "glGetString");
    if (!real) return NULL;
    result = real(name);
    if (name != GL_EXTENSIONS || !result) return result;
    fprintf(stderr, "nobgra: extension list asked with renderer '%s'\n", (const char*)real(GL_RENDERER));
    if (!filtered) filtered = FilterList((const char*)result);
    return (const GLubyte*)filtered;
}
