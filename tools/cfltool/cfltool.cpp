// cfltool: looks inside CFL archives and builds them: list, extract, create, verify.
// Exit codes: 0 done, 1 the archive is refused or a member is missing or does not decode (reason
// on standard error), 2 bad usage. Needs the archive library.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "archive/cfl.h"
#include "base/diagalloc.h"

// Looks up the first argument in a command table, checks the argument count against that entry's
// limits and calls its handler with the arguments after the command name, so a handler's argv[0]
// is the archive path. Handlers return the process exit code, usually straight from the helpers
// that print a failure or a usage error. The reading commands open the archive and, apart from
// extract, walk its entries in directory order. Create parses all its arguments before it touches
// the output file, then adds the members and finishes the directory.
#define EXIT_OK 0
#define EXIT_FAILED 1
#define EXIT_USAGE 2

// ---- Types ---------------------------------------------------------------------------------------

struct Command {
    const char* name;
    int minArguments;  // after the command name
    int maxArguments;  // -1: no limit
    // Here argc counts only the arguments after the command name, and argv[0] is the first of
    // them.
    int (*run)(int argc, char** argv);
};

// A named encoding part of an ENC argument.
struct EncodingWord {
    const char* word;
    // The bits this word contributes; mask covers the whole group they belong to and lets the
    // parser notice two words from one group.
    uint32_t field;
    uint32_t mask;
};

// ---- Globals -------------------------------------------------------------------------------------

static const char kUsage[] =
    "usage: cfltool list ARCHIVE\n"
    "       cfltool extract ARCHIVE NAME OUT        (OUT \"-\" is standard output)\n"
    "       cfltool create ARCHIVE [--encoding ENC] [--dir-encoding ENC] NAME=FILE...\n"
    "       cfltool verify ARCHIVE\n"
    "ENC: a number such as 0x10001, or none, zlib or best, optionally with +delta8, +delta16\n"
    "     or +delta32 (for example zlib+delta16). Defaults: best for members, zlib for the\n"
    "     directory.\n";

// "none" carries the compressor mask too, so it counts as a compressor choice whatever its field
// value is.
static const EncodingWord kEncodingWords[] = {
    {"none", CFL_NONE, CFL_COMPRESSOR_MASK},     {"zlib", CFL_ZLIB, CFL_COMPRESSOR_MASK},
    {"best", CFL_BEST, CFL_COMPRESSOR_MASK},     {"delta8", CFL_DELTA8, CFL_PREPROCESSOR_MASK},
    {"delta16", CFL_DELTA16, CFL_PREPROCESSOR_MASK}, {"delta32", CFL_DELTA32, CFL_PREPROCESSOR_MASK},
};

// ---- Helpers -------------------------------------------------------------------------------------

static int Fail(const char* format, const char* what, const char* detail = "")
{
    fprintf(stderr, "cfltool: ");
    // The format must be a literal with at most two %s. With only one, printf ignores the surplus
    // detail argument.
    fprintf(stderr, format, what, detail);
    fputc('\n', stderr);
    return EXIT_FAILED;
}

static int Usage(const char* problem)
{
    fprintf(stderr, "cfltool: %s\n%s", problem, kUsage);
    return EXIT_USAGE;
}

// Opens `path` as the only archive of `archive`.
static bool OpenArchive(CFL& archive, const char* path)
{
    // On false the reason is already printed, so callers just return EXIT_FAILED.
    if (archive.Open(path, 0)) return true;
    Fail("'%s' cannot be opened or is not an undamaged CFL archive", path);
    return false;
}

// The entries of a single-archive CFL in directory order (the list is newest first).
static std::vector<const CFLEntry*> DirectoryOrder(const CFL& archive)
{
    std::vector<const CFLEntry*> entries;
    // Inserting at the front reverses the list: c, b, a becomes a, b, c. The pointers still belong
    // to the archive and are valid only while it lives.
    for (const CFLEntry* entry = archive.FirstEntry(); entry; entry = entry->next)
        entries.insert(entries.begin(), entry);
    return entries;
}

// Stored length of the member record at `position` of `path`; false when it cannot be read.
static bool StoredLength(const char* path, int64_t position, uint32_t* length)
{
    FILE* file = fopen(path, "rb");
    uint8_t field[4];
    // Stops at the first step that fails; the close below runs whenever the open worked, and
    // *length is written only after all four bytes arrived. They are little-endian: 10 27 00 00 is
    // 0x2710, or 10000.
    bool read = file && fseeko(file, (off_t)position, SEEK_SET) == 0 &&
                fread(field, 1, 4, file) == 4;
    if (file) fclose(file);
    if (read)
        *length = (uint32_t)field[0] | (uint32_t)field[1] << 8 | (uint32_t)field[2] << 16 |
                  (uint32_t)field[3] << 24;
    return read;
}

// "Delta16+ZLIB": the handler names of the identifier's fields in encoding order.
static std::string HandlerNames(uint32_t identifier)
{
    std::string names;
    if (identifier & CFL_PREPROCESSOR_MASK)
        names = std::string(GetHandlerName(identifier & CFL_PREPROCESSOR_MASK)) + "+";
    // The compressor is named even when its field is zero, while the other two parts appear only
    // when set.
    names += GetHandlerName(identifier & CFL_COMPRESSOR_MASK);
    if (identifier & CFL_POSTPROCESSOR_MASK)
        names += std::string("+") + GetHandlerName(identifier & CFL_POSTPROCESSOR_MASK);
    return names;
}

// Parses ENC: a number, or words joined by "+"; false when it is not understood.
static bool ParseEncoding(const char* text, uint32_t* identifier)
{
    char* end = nullptr;
    errno = 0;
    // Base 0 accepts decimal, 0x for hexadecimal and a leading 0 for octal, so "010" means 8.
    unsigned long number = strtoul(text, &end, 0);
    // strtoul would also take a sign or leading blanks. Its result counts only if the text starts
    // with a digit, so "-1" goes on to the word parser and is refused there.
    if (*text >= '0' && *text <= '9') {
        // Three separate checks: errno for overflow of unsigned long, *end for trailing text as in
        // "12x", and the limit for platforms where unsigned long is wider than 32 bits.
        if (errno || *end || number > UINT32_MAX) return false;
        *identifier = (uint32_t)number;
        return true;
    }
    uint32_t result = 0, seen = 0;
    std::string rest = text;
    while (true) {
        // "zlib+delta16" splits at index 4 into "zlib" and a rest of "delta16". The second pass
        // finds no plus, so substr takes the whole rest and the loop ends after handling it.
        size_t plus = rest.find('+');
        std::string word = rest.substr(0, plus);
        const EncodingWord* match = nullptr;
        for (const EncodingWord& candidate : kEncodingWords)
            if (word == candidate.word) match = &candidate;
        // Refuses unknown words, a second word of the same group such as "zlib+best", and the
        // empty word left by a trailing plus.
        if (!match || (seen & match->mask)) return false;
        result |= match->field;
        seen |= match->mask;
        if (plus == std::string::npos) break;
        rest = rest.substr(plus + 1);
    }
    // A preprocessor needs a compressor beside it: "delta16" alone is refused, "none+delta16" is
    // accepted. *identifier is left untouched on each refusal.
    if (!(seen & CFL_COMPRESSOR_MASK)) return false;
    *identifier = result;
    return true;
}

static bool ReadWholeFile(const char* path, std::vector<uint8_t>* bytes)
{
    FILE* file = fopen(path, "rb");
    if (!file) return false;
    uint8_t chunk[65536];
    size_t got;
    while ((got = fread(chunk, 1, sizeof chunk, file)) > 0) {
        // Appends, so the caller must pass an empty vector.
        bytes->insert(bytes->end(), chunk, chunk + got);
        // Member sizes are handed on as 32-bit values, so reading stops once the input is too long
        // instead of filling memory.
        if (bytes->size() > UINT32_MAX) break;
    }
    // fread returns 0 both at the end and on an error; ferror tells them apart. An empty file
    // succeeds with no bytes.
    bool ok = !ferror(file) && bytes->size() <= UINT32_MAX;
    fclose(file);
    return ok;
}

// ---- Commands ------------------------------------------------------------------------------------

static int RunList(int, char** argv)
{
    CFL archive;
    if (!OpenArchive(archive, argv[0])) return EXIT_FAILED;
    for (const CFLEntry* entry : DirectoryOrder(archive)) {
        uint32_t stored = 0;
        if (!StoredLength(argv[0], archive.GetMemberOffset(entry->name), &stored))
            return Fail("member '%s' lies outside the archive", entry->name);
        // Tab-separated columns: name, size from the directory, stored length from the member
        // record, identifier in hex and its handler names.
        printf("%s\t%u\t%u\t0x%08X\t%s\n", entry->name, entry->size, stored, entry->identifier,
               HandlerNames(entry->identifier).c_str());
    }
    return EXIT_OK;
}

static int RunExtract(int, char** argv)
{
    CFL archive;
    if (!OpenArchive(archive, argv[0])) return EXIT_FAILED;
    const char* name = argv[1];
    // Asked first so that a missing member and one that does not decode get different messages.
    if (!archive.Exists(name)) return Fail("no member '%s' in '%s'", name, argv[0]);
    uint32_t size = 0;
    uint8_t* data = archive.Extract(name, &size);
    if (!data) return Fail("member '%s' does not decode", name);
    bool toStdout = strcmp(argv[2], "-") == 0;
    FILE* out = toStdout ? stdout : fopen(argv[2], "wb");
    bool written = out && fwrite(data, 1, size, out) == size;
    // Buffered data may fail to reach the disk only at fclose, so its result counts. It stands
    // first in the expression so the file is closed even after a short write.
    if (out && !toStdout) written = (fclose(out) == 0) && written;
    if (toStdout) written = (fflush(stdout) == 0) && written;
    // Released before the result is examined, so both returns below leave nothing allocated.
    DIAG_FREE(data);
    if (!written) return Fail("cannot write '%s': %s", argv[2], strerror(errno));
    return EXIT_OK;
}

// Adds every NAME=FILE argument; false (reason printed) on the first failure.
static bool AddMembers(CFLWriter* writer, const std::vector<const char*>& members,
                       uint32_t encoding)
{
    for (const char* argument : members) {
        // Splits at the first equals sign: "a=b=c" stores file "b=c" as member "a". RunCreate has
        // already made sure that the sign exists and is not the first character.
        std::string name(argument, strchr(argument, '=') - argument);
        const char* path = strchr(argument, '=') + 1;
        std::vector<uint8_t> bytes;
        if (!ReadWholeFile(path, &bytes)) {
            Fail("cannot read '%s': %s", path, strerror(errno));
            return false;
        }
        bool ok = false;
        // The cast loses nothing, since ReadWholeFile refuses anything above UINT32_MAX.
        writer->AddMember(name.c_str(), bytes.data(), (uint32_t)bytes.size(), encoding, &ok);
        if (!ok) {
            Fail("cannot store member '%s' (encoding or write failed)", name.c_str());
            return false;
        }
    }
    return true;
}

static int RunCreate(int argc, char** argv)
{
    const char* path = argv[0];
    uint32_t encoding = CFL_BEST, directoryEncoding = CFL_ZLIB;
    std::vector<const char*> members;
    // Members are only collected here and written after the loop, so an option applies to all of
    // them wherever it stands, and the last one given wins.
    for (int i = 1; i < argc; ++i) {
        bool isMember = strcmp(argv[i], "--encoding") != 0 && strcmp(argv[i], "--dir-encoding") != 0;
        if (isMember) {
            if (!strchr(argv[i], '=') || argv[i][0] == '=')
                return Usage("members are given as NAME=FILE");
            members.push_back(argv[i]);
            continue;
        }
        uint32_t* target = strcmp(argv[i], "--encoding") == 0 ? &encoding : &directoryEncoding;
        // The bounds check comes first, so an option at the very end is reported instead of
        // reading past the arguments.
        if (i + 1 >= argc || !ParseEncoding(argv[i + 1], target))
            return Usage("--encoding and --dir-encoding take an ENC value");
        ++i;
    }
    // The minimum count in the command table cannot catch this: "create a.cfl --encoding zlib" has
    // three arguments but no member.
    if (members.empty()) return Usage("create needs at least one NAME=FILE");
    CFLWriter* writer = CFLWriter::Create(path);
    if (!writer) return Fail("cannot create '%s': %s", path, strerror(errno));
    // If a member fails, Finish is not called, so no directory is written for an incomplete set.
    if (AddMembers(writer, members, encoding) && writer->Finish(directoryEncoding))
        return EXIT_OK;
    Fail("'%s' not written", path);
    delete writer;
    // Keeps a half-written archive from staying behind. Usage errors return before the writer is
    // created and leave a file at this path alone.
    remove(path);
    return EXIT_FAILED;
}

static int RunVerify(int, char** argv)
{
    CFL archive;
    if (!OpenArchive(archive, argv[0])) return EXIT_FAILED;
    int failures = 0, members = 0;
    for (const CFLEntry* entry : DirectoryOrder(archive)) {
        ++members;
        uint32_t size = 0;
        uint8_t* data = archive.Extract(entry->name, &size);
        // A decoded length that differs from the directory's counts as a failure too. The loop
        // goes on, so one run reports each bad member.
        if (!data || size != entry->size) {
            Fail("member '%s' does not decode to its size", entry->name);
            ++failures;
        }
        DIAG_FREE(data);
    }
    if (failures) return EXIT_FAILED;
    printf("%s: %d members ok\n", argv[0], members);
    return EXIT_OK;
}

// The limits include the archive path, so create needs it and at least one more argument.
static const Command kCommands[] = {
    {"list", 1, 1, RunList},
    {"extract", 3, 3, RunExtract},
    {"create", 2, -1, RunCreate},
    {"verify", 1, 1, RunVerify},
};

int main(int argc, char** argv)
{
    // Requested help goes to standard output with exit code 0; usage errors print the same text to
    // standard error and return 2.
    if (argc >= 2 && (strcmp(argv[1], "--help") == 0 || strcmp(argv[1], "-h") == 0)) {
        fputs(kUsage, stdout);
        return EXIT_OK;
    }
    if (argc < 2) return Usage("no command given");
    for (const Command& command : kCommands) {
        if (strcmp(argv[1], command.name) != 0) continue;
        // Leaves out the program and command names: "cfltool extract a.cfl n out" has argc 5 and a
        // count of 3.
        int count = argc - 2;
        if (count < command.minArguments || (command.maxArguments >= 0 && count > command.maxArguments))
            return Usage("wrong number of arguments");
        return command.run(count, argv + 2);
    }
    return Usage("unknown command");
}
