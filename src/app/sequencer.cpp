// sequencer: the part sequencer's state table and its two fade patterns; see sequencer.h.
#include "app/sequencer.h"

#include "music/cmenutext.h"
#include "parts/partstate.h"

#define FADE_UNIT 0.003921569f  // 1/255: a counter 0..255 as a fade value
#define FADE_OUT_STEP 4

// What a state does each frame.
enum EStepKind {
    STEP_FADE_IN,   // counter 255 down to 0 by the step, volume 0 up to 100
    STEP_FADE_OUT,  // counter 0 up to 255 by 4, volume down from the remembered one to 0
    STEP_LOGOS,     // the intro logos, driven by the syncs
    STEP_HOLD,      // the outro hold, ended by the deadline
    STEP_IDLE,      // waits for a key
    STEP_END        // ends the loop
};

// One state of the machine.
struct SequencerRow {
    EStepKind kind;
    int step;             // fade step (fade-in states)
    float* fade;          // the fade value the state writes, or null
    bool registersSyncs;  // entry: the intro syncs on the intro tune
    int tuneRow;          // entry: the tune loaded and started at volume 0, or -1
    EPart activate;       // entry: the part activated, or PART_NONE
    int next;             // the state after completion
    bool rearm;           // counter back to its start after completion, for re-entry
    bool startsHold;      // completion: the outro deadline starts
    bool captionDown;     // every frame first: the outro caption sinks by 10
};

// One intro sync: the tune position and the flag it raises.
struct IntroSyncRow {
    int order;
    int row;
};

// What a raised intro sync flag does to the logo alphas each frame in state 1: one alpha rises
// (the flag clears when it reaches 255), another sinks; the last flag instead ends the logos when
// its alpha reaches 0.
struct LogoRuleRow {
    int raise;       // alpha index that rises, or -1
    int raiseStep;
    int lower;       // alpha index that sinks, or -1
    int lowerStep;
    bool endsIntro;  // the sinking alpha clears the flag and leaves for state 2 at 0
};

// Transition bookkeeping of one state.
struct FadeCounter {
    int32_t counter;
    float volume;
    float volumeStep;
};

int32_t sequencerState = SEQ_INTRO_FADE_IN;
std::atomic<uint8_t> introSync[4];
static FadeCounter fades[SEQ_STATE_COUNT] = {{255, 0, 0}, {0, 0, 0}, {0, 0, 0}, {255, 0, 0}, {0, 0, 0},
                                              {0, 0, 0}, {0, 0, 0}, {255, 0, 0}, {0, 0, 0}, {0, 0, 0},
                                              {255, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
static uint32_t outroDeadline;
static bool useMusicSyncs = true;

static const SequencerRow stateTable[SEQ_STATE_COUNT] = {
    {STEP_FADE_IN, 2, &introFadeIn, true, -1, PART_NONE, SEQ_INTRO_LOGOS, false, false, false},
    {STEP_LOGOS, 0, nullptr, false, -1, PART_NONE, SEQ_INTRO_FADE_OUT, false, false, false},
    {STEP_FADE_OUT, 0, &introFadeOut, false, -1, PART_NONE, SEQ_SCENE_FADE_IN, false, false, false},
    {STEP_FADE_IN, 4, &sceneFade, false, MENU_ROW_SCENE_TUNE, PART_XMAS, SEQ_MENU, true, false, false},
    {STEP_IDLE, 0, nullptr, false, -1, PART_NONE, SEQ_MENU, false, false, false},
    {STEP_FADE_OUT, 0, &sceneExitFade, false, -1, PART_NONE, SEQ_OUTRO_FADE_IN, false, false, false},
    {STEP_FADE_OUT, 0, &sceneFade, false, -1, PART_NONE, SEQ_BONUS_FADE_IN, true, false, false},
    {STEP_FADE_IN, 4, &bonusFade, false, MENU_ROW_BONUS_TUNE, PART_BONUS, SEQ_BONUS, true, false, false},
    {STEP_IDLE, 0, nullptr, false, -1, PART_NONE, SEQ_BONUS, false, false, false},
    {STEP_FADE_OUT, 0, &bonusFade, false, -1, PART_NONE, SEQ_SCENE_FADE_IN, true, false, false},
    {STEP_FADE_IN, 4, &outroFade, false, MENU_ROW_OUTRO_TUNE, PART_OUTRO, SEQ_OUTRO_HOLD, false, true, false},
    {STEP_HOLD, 0, nullptr, false, -1, PART_NONE, SEQ_OUTRO_FADE_OUT, false, false, false},
    {STEP_FADE_OUT, 0, &outroFade, false, -1, PART_NONE, SEQ_END, false, false, true},
    {STEP_END, 0, nullptr, false, -1, PART_NONE, SEQ_END, false, false, false},
};

static const IntroSyncRow introSyncTable[4] = {{0, 50}, {1, 50}, {3, 0}, {5, 40}};

static const LogoRuleRow logoRules[4] = {
    {0, 4, -1, 0, false},
    {1, 4, 0, 5, false},
    {2, 1, 1, 2, false},
    {-1, 0, 2, 4, true},
};

// The counter a state starts (and restarts) with.
static int32_t StartCounter(const SequencerRow& row)
{
    return row.kind == STEP_FADE_IN ? 255 : 0;
}

void SequencerReset()
{
    sequencerState = SEQ_INTRO_FADE_IN;
    for (int s = 0; s < SEQ_STATE_COUNT; ++s) fades[s] = {StartCounter(stateTable[s]), 0.0f, 0.0f};
    for (auto& flag : introSync) flag = 0;
    outroDeadline = 0;
    introFadeIn = 1.0f;
    introFadeOut = 0.0f;
    sceneFade = 1.0f;
    sceneExitFade = 0.0f;
    bonusFade = 1.0f;
    outroFade = 1.0f;
    for (auto& alpha : introLogoAlpha) alpha = 0;
    outroTextAlpha = 0;
}

void SequencerUseMusicSyncs(bool use) { useMusicSyncs = use; }

int SequencerCounter(int state)
{
    if (state < 0 || state >= SEQ_STATE_COUNT) return 0;
    return fades[state].counter;
}

// First frame of a fade-in state: syncs, tune and part of the state.
static void EnterState(ShellHost& host, const SequencerRow& row)
{
    if (row.registersSyncs && useMusicSyncs) {
        for (int i = 0; i < 4; ++i)
            host.SetSync(introSyncTable[i].order, introSyncTable[i].row, &introSync[i]);
    }
    if (row.tuneRow >= 0) {
        host.LoadTuneByRow(row.tuneRow);
        host.SetVolume(0);
        host.PlayTune();
    }
    if (row.activate != PART_NONE) host.ActivatePart(row.activate);
}

static void StepFadeIn(ShellHost& host, const SequencerRow& row, FadeCounter& f)
{
    if (f.counter == 255) {
        EnterState(host, row);
        f.volume = 0.0f;
        f.volumeStep = 100.0f / (255.0f / (float)row.step);
    }
    f.volume += f.volumeStep;
    if (f.volume > 100.0f) f.volume = 100.0f;
    host.SetVolume((int)f.volume);
    f.counter = f.counter - row.step;
    if (f.counter < 0) {
        f.counter = row.rearm ? 255 : 0;
        *row.fade = 0.0f;
        host.SetVolume(100);
        if (row.startsHold) outroDeadline = host.Now() + OUTRO_HOLD_MS;
        sequencerState = row.next;
    } else {
        *row.fade = (float)f.counter * FADE_UNIT;
    }
}

static void StepFadeOut(ShellHost& host, const SequencerRow& row, FadeCounter& f)
{
    if (f.counter == 0) {
        f.volume = (float)host.GetVolume();
        f.volumeStep = f.volume / (255.0f / (float)FADE_OUT_STEP);
    }
    f.volume -= f.volumeStep;
    if (f.volume < 0.0f) f.volume = 0.0f;
    host.SetVolume((int)f.volume);
    f.counter += FADE_OUT_STEP;
    if (f.counter > 255) {
        f.counter = row.rearm ? 0 : 255;
        *row.fade = 1.0f;
        host.SetVolume(0);
        sequencerState = row.next;
    } else {
        *row.fade = (float)f.counter * FADE_UNIT;
    }
}

static void StepLogos(const SequencerRow& row)
{
    for (int i = 0; i < 4; ++i) {
        if (!introSync[i]) continue;
        const LogoRuleRow& rule = logoRules[i];
        if (rule.raise >= 0) {
            int value = introLogoAlpha[rule.raise] + rule.raiseStep;
            if (value > 255) {
                value = 255;
                introSync[i] = 0;
            }
            introLogoAlpha[rule.raise] = (unsigned char)value;
        }
        if (rule.lower >= 0) {
            int value = introLogoAlpha[rule.lower] - rule.lowerStep;
            if (value < 0) {
                value = 0;
                if (rule.endsIntro) {
                    introSync[i] = 0;
                    sequencerState = row.next;
                }
            }
            introLogoAlpha[rule.lower] = (unsigned char)value;
        }
    }
}

static void StepHold(ShellHost& host, const SequencerRow& row)
{
    if (outroTextAlpha < 255) outroTextAlpha++;
    if ((int32_t)(host.Now() - outroDeadline) > 0) sequencerState = row.next;
}

// Before each frame of the outro's fade-out the caption sinks by 10.
static void StepCaptionDown()
{
    outroTextAlpha = outroTextAlpha > 10 ? (unsigned char)(outroTextAlpha - 10) : 0;
}

bool SequencerStep(ShellHost& host)
{
    int state = sequencerState;
    if (state < 0 || state >= SEQ_STATE_COUNT) state = SEQ_END;
    const SequencerRow& row = stateTable[state];
    FadeCounter& f = fades[state];
    switch (row.kind) {
    case STEP_FADE_IN: StepFadeIn(host, row, f); break;
    case STEP_FADE_OUT:
        if (row.captionDown) StepCaptionDown();
        StepFadeOut(host, row, f);
        break;
    case STEP_LOGOS: StepLogos(row); break;
    case STEP_HOLD: StepHold(host, row); break;
    case STEP_IDLE: break;
    case STEP_END: return false;
    }
    return true;
}
