// The recording host: installs every output routine, records each call with
// its decoded arguments as one line of text, and drives the filter through
// the entry table it gets from KxGetRtns.
//
// Line format (stable; golden traces depend on it): the routine name, then
// its arguments separated by single spaces; numbers in decimal unless they
// are colours, codes or ids, which are hexadecimal with 0x; structures as
// Name{field=value,...} in field order. Examples:
//   SoCharOut 65
//   SoBreakOut 10
//   SoDrawAttr 0x101 16 PenInfo{style=0,width=5,width2=5,colour=0x1000003}
//   SoDrawObject 0x313 24 Points{(0,0),(10,0),(10,10)}
//
// Host files over memory, plain files and compound files (libgsf) are made
// here too; each counts the calls the filter makes on it.
#pragma once

#include <csetjmp>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ppt7/filter.h"
#include "support/deck_builder.h"

namespace ppt7::test {

// Calls made on a host file, by operation.
struct FileCalls {
    int close = 0, read = 0, seek = 0, tell = 0, getInfo = 0, open = 0;
    int total() const { return close + read + seek + tell + getInfo + open; }
};

// A HostFile of the tests. Owned by the test; closing it through its close
// operation marks it closed (the object stays valid until destroyed).
class TestFile {
public:
    virtual ~TestFile() = default;
    HostFile* file();
    FileCalls calls;
    bool closed = false;
    bool failSeek = false;  // every seek fails
    bool failOpen = false;  // every open of a child stream fails
};

// Over bytes in memory; getInfo(4) answers 1 (not a compound file).
std::unique_ptr<TestFile> MemoryFile(Bytes bytes);
// Over a plain file on disk.
std::unique_ptr<TestFile> PlainFile(const std::string& path);
// Over a compound file in memory or on disk (libgsf); getInfo(4) answers 0
// and open opens child streams by name. Null when it is not a compound file.
std::unique_ptr<TestFile> CompoundFile(Bytes bytes);
std::unique_ptr<TestFile> CompoundFileAt(const std::string& path);

// How the host answers SoBreakOut.
enum class Pace {
    EveryObject,     // nonzero at every object, section and end break
    SectionsOnly,    // nonzero only at section and end breaks
};

// How the host treats SoAbort.
enum class AbortMode { Return, LongJmp };

class RecordingHost {
public:
    RecordingHost();
    ~RecordingHost();  // closes and frees the instance if still open

    Pace pace = Pace::EveryObject;
    AbortMode abortMode = AbortMode::Return;
    bool recordEntryItems = true;  // record the three items sent at every KxStreamRead entry
    int16_t answerSectionBreak = 1;  // what SoBreakOut(3) answers
    int16_t answerEndBreak = 1;      // what SoBreakOut(2) answers

    // Entry points, through the table.
    int16_t Open(HostFile* file);  // KxStreamOpen with a fresh FilterInfo
    int16_t Section();
    int16_t Read();
    void Close();
    int16_t Tell();
    int16_t Seek();
    std::vector<uint8_t> GetData();
    void SetData(const std::vector<uint8_t>& data);

    // Open, then sections and reads until the end break, an abort, or
    // `maxCalls` entry calls. Returns the last status.
    int16_t ReadAll(HostFile* file, int maxCalls = 100000);

    const FilterInfo& info() const { return info_; }
    void* proc() const { return proc_; }
    HostFile* file() const { return file_; }

    // What the host has seen.
    std::vector<std::string> lines;
    int aborts = 0;
    int sectionBreaks = 0, endBreaks = 0, objectBreaks = 0;
    bool sawEnd() const { return endBreaks > 0; }
    std::string Text() const;  // the SoCharOut characters (bytes), '\n' per paragraph break, '\f' per section
    std::string Joined() const;  // all lines, each ending in '\n'

    // The next ids the host hands out for pattern bitmaps and shadings.
    uint32_t nextPatternId = 100;
    uint32_t nextGradientId = 200;

    // Installs a routine of the test's own in place of the recorder's.
    void Install(int number, KxRoutine routine);

private:
    KxRoutine table_[KX_TABLE_FULL_SLOTS] = {};
    void* proc_ = nullptr;
    HostFile* file_ = nullptr;
    FilterInfo info_{};
    bool open_ = false;
    std::jmp_buf abortJump_;
    friend struct RecorderRoutines;
};

// Where the real sample lies, or "" when it is absent.
std::string CorpusFile(const std::string& name);

}  // namespace ppt7::test
