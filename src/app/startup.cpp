// startup: start-up and shutdown orders and the program's ShellHost; see startup.h.
#include "app/startup.h"

#include <GL/gl.h>

#include <cfenv>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <new>

#include "app/dialogs.h"
#include "app/mainloop.h"
#include "app/sdlvideo_console.h"
#include "app/sequencer.h"
#include "archive/cfl.h"
#include "base/clock.h"
#include "base/diagalloc.h"
#include "base/log.h"
#include "base/options.h"
#include "music/cmenutext.h"
#include "music/music.h"
#include "parts/cbonuspart.h"
#include "parts/cfrontend.h"
#include "parts/cintro.h"
#include "parts/coutro.h"
#include "parts/cxmasscene.h"
#include "parts/partstate.h"
#include "render/overlay.h"
#include "render/vertexbatch.h"
#include "surface/sdlvideo_surface.h"

// Runs the program from the parsed command line to its exit code. RunDisk brings up settings,
// archive, music, console and parts in that order, hands a ProgramHost to the main loop, and lets
// Shutdown take the music, parts and console down again. Two tables drive the parts: one gives the
// load order and the functions to which ProgramHost forwards requests, the other the order of
// release. The loading bar, the host and the shutdown share one console pointer, valid until
// Shutdown destroys it. From the archive on, a start-up failure ends the process with exit code 1
// instead of returning.
#define MESSAGE_CAPTION "Frostel II by Korvex"
#define ARCHIVE_TEXT "'Korvex.dat' data file is missing or corrupt!"
#define SOUND_TEXT "\nError initialising soundcard device!\n\nClose other playing programs in the background and try again!"
#define VIDEO_TEXT "could not initialize!\n proper OpenGL mode not available!"
#define BGRA_TEXT "\n\n***Warning! Your OpenGL implementation doesn't support 'GL_EXT_bgra' extension!\n Please update your gfx-card driver(s)!"
#define KEY_REPEAT_DELAY 100
#define KEY_REPEAT_INTERVAL 30

// One demo part as the shell drives it: load at start-up with its loading-bar step and failure
// text, activation, drawing, camera key and release.
struct PartRow {
    EPart part;
    // A running total, not this part's share: the rows climb from 0.2 to 0.6, and RunDisk shows
    // 0.7 once the tune plays.
    float progress;          // loading bar shown after the load
    bool (*load)();
    // Reaches snprintf as the format in FailStartup, so a literal percent sign here would have to
    // be doubled.
    const char* loadFailure;
    void (*activate)();      // null for the parts without a scene
    // Must be set in each row: DrawPart calls it without a null test, unlike the two optional
    // functions.
    void (*draw)(int select, float delta);
    void (*swapCamera)();    // null for the parts without a camera key
};

// One step of the shutdown: a part activated (when it has a scene) and freed.
struct ShutdownRow {
    // Also the key by which Shutdown finds the activate function in partTable.
    EPart part;
    void (*free)();
};

// The shell's services over the real clock, music, parts and console, with the automation
// script (if any) feeding input and taking screenshots.
class ProgramHost : public ShellHost {
public:
    ProgramHost(sdlvideo_console* console, const Script* script);
    ~ProgramHost() override;

    uint32_t Now() override;
    void WaitUntil(uint32_t deadline) override;
    void SetVolume(int volume) override;
    int GetVolume() override;
    void SetSync(int order, int row, std::atomic<uint8_t>* flag) override;
    bool LoadTuneByRow(int row) override;
    void PlayTune() override;
    void LongPlayStart() override;
    void SelectHiddenTune(int index) override;
    void ActivatePart(EPart part) override;
    void SwapCamera(EPart part) override;
    void DrawPart(EPart part, int select, float delta) override;
    void StartLoop() override;
    bool BeginFrame() override;
    int PollEvents(MouseRecord* mouse, int* select) override;
    void ClearDepth() override;
    void Present() override;

    // True when an automation screenshot could not be written.
    bool Failed() const { return m_failed; }

private:
    // Borrowed: RunDisk creates it and Shutdown destroys it.
    sdlvideo_console* m_console;
    // Owned, and null in a run without a script.
    ScriptPlayer* m_player;
    // Counts the main loop's frames from 0; the loading bar swaps buffers on the console directly
    // and is not counted.
    uint32_t m_frame = 0;
    bool m_failed = false;
};

// Constructed before RunDisk is entered, when there is no GL context yet, so work that needs one
// belongs in Load.
static CXmasScene xmasScene;
static CFrontEnd frontEnd;
static CIntro intro;
static COutro outro;
static CBonusPart bonusPart;

// Row order is load order. The lambdas capture nothing, which lets them convert to plain function
// pointers; they reach the static parts directly. Only the front end uses the select flag and the
// delta.
static const PartRow partTable[] = {
    {PART_XMAS, 0.2f, [] { return xmasScene.Load(); }, "\n Error initialising XmasScene()!",
     [] { xmasScene.Activate(); }, [](int, float) { xmasScene.Step(); }, [] { xmasScene.SwapCamera(); }},
    {PART_FRONTEND, 0.3f, [] { return frontEnd.Load(); }, "\n Error initialising FrontEnd!", nullptr,
     [](int select, float delta) { frontEnd.Draw(select, delta); }, nullptr},
    {PART_INTRO, 0.4f, [] { return intro.Load(); }, "\n Error initialising CIntro!", nullptr,
     [](int, float) { intro.Draw(); }, nullptr},
    {PART_OUTRO, 0.5f, [] { return outro.Load(); }, "\n Error initialising COutro!",
     [] { outro.Activate(); }, [](int, float) { outro.Draw(); }, nullptr},
    {PART_BONUS, 0.6f, [] { return bonusPart.Load(); }, "\n Error initialising CBonusPart!",
     [] { bonusPart.Activate(); }, [](int, float) { bonusPart.Draw(); }, [] { bonusPart.SwapCamera(); }},
};

// The reverse of the load order in partTable. A new part needs a row in both tables, or it is
// loaded and not freed.
static const ShutdownRow shutdownTable[] = {
    {PART_BONUS, [] { bonusPart.Free(); }},
    {PART_OUTRO, [] { outro.Free(); }},
    {PART_INTRO, [] { intro.Free(); }},
    {PART_FRONTEND, [] { frontEnd.Free(); }},
    {PART_XMAS, [] { xmasScene.Free(); }},
};

// Returns null for PART_NONE, which has no row, so callers test the result.
static const PartRow* FindPart(EPart part)
{
    for (const PartRow& row : partTable)
        if (row.part == part) return &row;
    return nullptr;
}

ProgramHost::ProgramHost(sdlvideo_console* console, const Script* script)
    : m_console(console), m_player(script ? new ScriptPlayer(*script) : nullptr)
{
}

ProgramHost::~ProgramHost() { delete m_player; }

uint32_t ProgramHost::Now() { return timeGetTime(); }
void ProgramHost::WaitUntil(uint32_t deadline) { WaitForDeadline(deadline, timeGetTime, SleepMs); }
void ProgramHost::SetVolume(int volume) { MusicSetVolume(volume); }
int ProgramHost::GetVolume() { return MusicGetVolume(); }
void ProgramHost::SetSync(int order, int row, std::atomic<uint8_t>* flag) { MusicSetSync(order, row, flag); }
bool ProgramHost::LoadTuneByRow(int row) { return CMenuText::LoadTuneByRow(row); }
void ProgramHost::PlayTune() { MusicPlay(); }
void ProgramHost::LongPlayStart() { CMenuText::LongPlayStart(); }
void ProgramHost::SelectHiddenTune(int index) { CMenuText::SelectHiddenTune(index); }

void ProgramHost::ActivatePart(EPart part)
{
    const PartRow* row = FindPart(part);
    if (row && row->activate) row->activate();
}

void ProgramHost::SwapCamera(EPart part)
{
    const PartRow* row = FindPart(part);
    if (row && row->swapCamera) row->swapCamera();
}

void ProgramHost::DrawPart(EPart part, int select, float delta)
{
    const PartRow* row = FindPart(part);
    if (row) row->draw(select, delta);
}

void ProgramHost::StartLoop()
{
    m_console->WarpMouse(0, 0);
    m_console->ShowCursor(0);
}

bool ProgramHost::BeginFrame()
{
    // A screenshot that failed in Present ends the run here, at the start of the next frame.
    if (m_failed) return false;
    // The callback raises the same flags as the tune's syncs, so the sequencer treats both alike.
    // The flag index must be 0 to 3, the size of introSync.
    return !m_player || m_player->BeginFrame(m_frame, [](int flag) { introSync[flag] = 1; });
}

// The null drops the console's second flag, which ShellHost does not carry.
int ProgramHost::PollEvents(MouseRecord* mouse, int* select) { return m_console->PollEvents(mouse, select, nullptr); }

void ProgramHost::ClearDepth() { glClear(GL_DEPTH_BUFFER_BIT); }

void ProgramHost::Present()
{
    std::string failed;
    // Runs before the swap, because the back buffer's contents are undefined after it.
    if (m_player && !m_player->AfterDraw(m_frame, (int)screenWidth, (int)screenHeight, &failed)) {
        fprintf(stderr, "frostel: cannot write screenshot '%s'\n", failed.c_str());
        m_failed = true;
    }
    m_console->Present();
    // Raised last, so BeginFrame and AfterDraw see the same number within a frame.
    m_frame++;
}

void SetScreenGlobals(int resolution)
{
    // Code 2 selects 800 x 600; other values fall back to 640 x 480.
    screenWidth = resolution == 2 ? 800.0f : 640.0f;
    screenHeight = resolution == 2 ? 600.0f : 480.0f;
    // The factors are 1/640 and 1/480, so both scales are 1 at 640 x 480 and 1.25 at 800 x 600.
    scaleX = screenWidth * 0.0015625f;
    scaleY = screenHeight * 0.0020833334f;
}

void ShowProgress(sdlvideo_console* console, float fraction)
{
    console->WarpMouse(0, 0);
    console->ShowCursor(0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // A full bar spans half the screen: at 0.7 and a width of 640 it reaches x = 0.7 * 640 * 0.5 =
    // 224.
    DrawQuad(Vec2f{0.0f, 450.0f * scaleY}, Vec2f{fraction * screenWidth * 0.5f, 1.0f * scaleY},
             Color4ub{128, 128, 255, 164});
    console->Present();
}

// A start-up failure: the log text (warning sink when `warning`), then exit code 1 at once. A
// display that is open is closed first, so a full-screen mode does not outlive the process.
[[noreturn]] static void FailStartup(sdlvideo_console* console, bool warning, const char* format, int value = 0)
{
    char text[256];
    snprintf(text, sizeof text, format, value);
    if (warning) LogWarning("%s", text);
    else LogMessage("%s", text);
    // exit runs no destructor for the heap-held console, so it has to be closed by hand.
    if (console) console->Close();
    fflush(stdout);
    exit(1);
}

// A start-up failure the user can act on: the message box, then exit code 1.
[[noreturn]] static void FailWithMessage(const char* text)
{
    // Used before the console exists, so there is no display to close first.
    ShowMessageBox(MESSAGE_CAPTION, text, MESSAGE_ERROR);
    fflush(stdout);
    exit(1);
}

static sdlvideo_console* CreateConsole()
{
    // The storage comes from DiagNew and the object is built in place, so it must be released
    // through DestroyConsole and not with a plain delete.
    void* storage = DiagNew(sizeof(sdlvideo_console), __FILE__, __LINE__, "console");
    return new (storage) sdlvideo_console();
}

static void DestroyConsole(sdlvideo_console* console)
{
    // The destructor, which closes the display, has to run before its storage is given back.
    console->~sdlvideo_console();
    DiagDelete(console);
}

// The window icon from the archive; a missing icon is not an error.
static _dvkSurface* LoadIcon(sdlvideo_console* console)
{
    // Returned even when the image did not load; the caller owns it either way and Shutdown
    // deletes it.
    _dvkSurface* icon = new _dvkSurface();
    char name[] = "wqicon.bmp";
    if (icon->LoadImage(name, MEM_SYSTEM)) console->SetIcon(icon);
    return icon;
}

static void LoadParts(sdlvideo_console* console)
{
    // Needs the GL context, so it comes after Open. The first part that fails to load ends the
    // program.
    ShowProgress(console, 0.0f);
    BatchEnableArrays();
    for (const PartRow& row : partTable) {
        if (!row.load()) FailStartup(console, false, row.loadFailure);
        ShowProgress(console, row.progress);
    }
}

void LogRunEnd(uint32_t start, uint32_t end)
{
    LogMessage("\n");
    if (CFG_GLB_SHOWSCENEINFO) {
        // Unsigned subtraction keeps the span right even if the millisecond counter wrapped once.
        // From 1000 to 61000 gives 60 s, and 3600 frames then average 60 per second.
        float seconds = (float)(end - start) * 0.001f;
        LogMessage("\n total time: %.3fs", seconds);
        LogMessage("\n frames rendered: %ld", (long)framesRendered);
        LogMessage("\n average fps: %.3f", framesRendered / seconds);
    }
    LogMessage("\n OK!");
    LogMessage("\n ...\n");
}

static void Shutdown(sdlvideo_console* console, _dvkSurface* icon, uint32_t start, uint32_t end)
{
    // The tune is stopped before it is unloaded.
    MusicStop();
    MusicUnload();
    for (const ShutdownRow& row : shutdownTable) {
        const PartRow* part = FindPart(row.part);
        // The bonus, outro and Christmas parts are made active right before their own Free; the
        // intro and front end have no activate function and are just freed.
        if (part && part->activate) part->activate();
        row.free();
    }
    BatchDisableArrays();
    // Follows the parts and the arrays, since the GL context goes with the display. Close leaves
    // SDL's audio running, so MusicShutdown can still follow.
    DestroyConsole(console);
    MusicShutdown();
    LogRunEnd(start, end);
    delete icon;
}

int RunDisk(const CommandLine& line, const Script* script)
{
    // A copy, because the dialog edits the settings while the command line stays const.
    SetupSettings settings = line.settings;
    if (line.showDialog) {
        EDialogResult answer = ShowSetupDialog(&settings);
        // Nothing has been opened yet, so cancelling can simply return, and it counts as success.
        if (answer == DIALOG_CANCEL) return 0;
        if (answer == DIALOG_UNAVAILABLE) {
            fprintf(stderr, "frostel: no desktop for the setup dialog (see --no-dialog)\n");
            return 1;
        }
    }
    if (!programArchive.Open(line.dataPath, 0)) FailWithMessage(ARCHIVE_TEXT);
    if (!MusicInit()) FailWithMessage(SOUND_TEXT);
    SetScreenGlobals(settings.resolution);
    // A given seed makes the rand sequence repeatable; otherwise the clock varies it from run to
    // run.
    srand(line.hasSeed ? line.seed : (unsigned)time(nullptr));
    // Gives the floating-point work from here on the default rounding and exception state.
    fesetenv(FE_DFL_ENV);
    InstallAllocationFailureHandler();

    sdlvideo_console* console = CreateConsole();
    // Placed between the console's constructor, which initialises the video that SetGLAttribute
    // requires, and Open, which adds only the buffer and colour sizes.
    console->SetGLAttribute(CONSOLE_GL_DEPTH_SIZE, 24);
    console->SetGLAttribute(CONSOLE_GL_DOUBLEBUFFER, 1);
    _dvkSurface* icon = LoadIcon(console);
    int width = (int)screenWidth, height = (int)screenHeight;
    if (!console->Open(width, height, CONSOLE_MODE_OPENGL_32BPP,
                       settings.fullscreen ? CONSOLE_FULLSCREEN : CONSOLE_WINDOW)) {
        console->FatalError(VIDEO_TEXT);
        exit(1);
    }
    console->SetCaption("Frostel II by Korvex", "ICON_1");
    // Asked after Open, as the extension list needs a current context. Despite the warning sink, a
    // missing extension ends the program.
    if (!console->HasGLExtension("GL_EXT_bgra")) FailStartup(console, true, BGRA_TEXT);
    console->SetKeyRepeat(KEY_REPEAT_DELAY, KEY_REPEAT_INTERVAL);
    SetGLDefaults(width, height);

    LoadParts(console);
    // Loaded here because the sequencer's first state has no tune row of its own; it registers its
    // syncs on the tune that is already loaded.
    if (!CMenuText::LoadTuneByRow(MENU_ROW_INTRO_TUNE))
        FailStartup(console, false, "\n Can't play first tune pos. %d!", MENU_ROW_INTRO_TUNE);
    // Silent before playback starts, so the intro's fade-in raises the volume from 0.
    MusicSetVolume(0);
    MusicPlay();
    ShowProgress(console, 0.7f);

    // Must precede the main loop, whose first sequencer step would otherwise register the tune's
    // syncs.
    if (script && script->manualSyncs) SequencerUseMusicSyncs(false);
    ProgramHost host(console, script);
    uint32_t start = timeGetTime();
    RunMainLoop(host);
    uint32_t end = timeGetTime();
    Shutdown(console, icon, start, end);
    // The host's console pointer is stale after Shutdown, but Failed reads just the host's own
    // flag.
    return host.Failed() ? 1 : 0;
}
