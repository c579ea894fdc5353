// The recording host: installs every output routine, records each call with
// its decoded arguments as one line of text, and drives the filter through
// the entry table it gets from KxGetRtns.
//
// Line format: the one of host/trace/trace_format.h (golden traces depend on
// it): the routine name, then every argument before the user words,
// separated by single spaces; codes, ids and colours in hexadecimal with 0x,
// other numbers in decimal; structures as Name{field=value,...} in field
// order. Examples:
//   SoCharOut 65
//   SoBreakOut 10 0
//   SoDrawAttr 0x101 16 PenInfo{style=0,width=5,width2=5,colour=0x1000003}
//   SoDrawObject 0x313 24 Points{(0,0),(10,0),(10,10)}
//   SoPatternBitmap 1 40 1 PatternBitmap{...} id=0x64   (the id the host handed out)
//
// Every routine also checks that it got the user words the host installed
// (userWord1: the host, userWord2: kUserWord2); a mismatch is counted in
// badUserWords.
//
// Host files over memory, plain files and compound files (libgsf) come from
// host/files/host_files.h; the names below are the tests' short forms.
#pragma once

#include <csetjmp>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "files/host_files.h"
#include "ppt7/filter.h"
#include "support/deck_builder.h"

namespace ppt7::test {

using FileCalls = ppt7::host::FileCalls;
// A HostFile of the tests: counts the calls made on it, can fail seeks,
// reads and opens, and keeps the child streams it opened (children()).
using TestFile = ppt7::host::FileObject;

// Over bytes in memory; getInfo(4) answers 1 (not a compound file).
std::unique_ptr<TestFile> MemoryFile(Bytes bytes);
// Over a plain file on disk (read as it is, also when it is a compound file).
std::unique_ptr<TestFile> PlainFile(const std::string& path);
// Over a compound file in memory or on disk (libgsf); getInfo(4) answers 0
// and open opens child streams by name. Null when it is not a compound file.
std::unique_ptr<TestFile> CompoundFile(Bytes bytes);
std::unique_ptr<TestFile> CompoundFileAt(const std::string& path);

// How the host answers SoBreakOut (paragraph breaks are answered 0).
enum class Pace {
    EveryObject,   // nonzero at every object, section and end break
    SectionsOnly,  // nonzero only at section and end breaks
};

// How the host treats SoAbort: return to the filter, or leave the entry call
// by longjmp (the entry wrapper then returns KX_ERR_ABORTED).
enum class AbortMode { Return, LongJmp };

class RecordingHost {
public:
    static constexpr uintptr_t kUserWord2 = 0x5EC0DE;

    RecordingHost();
    ~RecordingHost();  // closes (when opened) and frees the instance
    RecordingHost(const RecordingHost&) = delete;
    RecordingHost& operator=(const RecordingHost&) = delete;

    Pace pace = Pace::EveryObject;
    AbortMode abortMode = AbortMode::Return;
    bool recordEntryItems = true;    // record the three items sent at every KxStreamRead entry
    uint32_t openOptions = 0;        // what KxStreamOpen is asked for (KX_OPEN_*); 0 as every host before them
    int16_t answerSectionBreak = 1;  // what SoBreakOut(3) answers
    int16_t answerEndBreak = 1;      // what SoBreakOut(2) answers
    // When set, decides every answer of SoBreakOut instead of the above.
    std::function<int16_t(uint32_t code)> breakAnswer;

    // Entry points, through the table. Each returns KX_ERR_ABORTED when
    // SoAbort left it by longjmp.
    int16_t Open(HostFile* file);  // KxStreamOpen with a fresh FilterInfo
    int16_t Section();
    int16_t Read();
    void Close();
    int16_t Tell();
    int16_t Seek();
    std::vector<uint8_t> GetData();  // KX_SAVE_DATA_SIZE bytes
    void SetData(const std::vector<uint8_t>& data);
    void LocalUp(uint32_t value, uint32_t* target);  // wipes the routines; Reinstall() puts them back
    int16_t GetInfo(void* out, uint16_t item);

    // Open, then sections and reads until the end break, an abort (status
    // KX_ERR_ABORTED), or `maxCalls` entry calls; a section break is
    // followed by the next Section(). Returns the last status.
    int16_t ReadAll(HostFile* file, int maxCalls = 100000);

    const FilterInfo& info() const { return info_; }
    KxProc* proc() const { return proc_; }
    HostFile* file() const { return file_; }
    bool isOpen() const { return open_; }
    // The entry table as KxGetRtns filled it (once per process).
    const KxRoutine* table() const { return table_; }

    // What the host has seen.
    std::vector<std::string> lines;
    int aborts = 0, longJumps = 0;
    int sectionBreaks = 0, endBreaks = 0, objectBreaks = 0, paragraphBreaks = 0;
    int badUserWords = 0;
    int sectionCalls = 0, readCalls = 0;  // KxStreamSection and KxStreamRead calls made
    uint32_t lastStop = 0;                // code of the latest break answered nonzero (0: none since the last Read)
    bool sawEnd() const { return endBreaks > 0; }
    // The SoCharOut characters (bytes; a double-byte code as its two bytes;
    // code 0 left out), '\t' per special tab, '\v' per special line break,
    // '\n' per paragraph break, '\f' per section break.
    std::string Text() const { return text_; }
    std::string Joined() const;  // all lines, each ending in '\n'
    // Lines that begin with `prefix`, and their number.
    std::vector<std::string> Matching(const std::string& prefix) const;
    int Count(const std::string& prefix) const;
    void ClearRecord();  // forgets the lines, counts and text

    // The next ids the host hands out for pattern bitmaps and shadings.
    uint32_t nextPatternId = 100;
    uint32_t nextGradientId = 200;

    // Installs a routine of the test's own in place of the recorder's
    // (through KxSetSoRtn; any number, also invalid ones).
    void Install(int number, KxRoutine routine);
    // Installs all of the recorder's routines again.
    void Reinstall();

private:
    friend struct RecorderRoutines;
    enum class Entry { Open, Section, Read, Close, Tell, Seek };
    int16_t Enter(Entry entry);
    int16_t Dispatch(Entry entry);
    template <typename Fn>
    Fn Slot(int slot) const;
    void Record(std::string line);

    KxRoutine table_[KX_TABLE_FULL_SLOTS] = {};
    KxProc* proc_ = nullptr;
    HostFile* file_ = nullptr;
    FilterInfo info_{};
    bool open_ = false;
    std::string text_;
    int entryItemsToSkip_ = 0;
    bool jumpArmed_ = false;
    RecordingHost* outer_ = nullptr;
    std::jmp_buf abortJump_;
};

// Where the real sample lies, or "" when it is absent.
std::string CorpusFile(const std::string& name);

}  // namespace ppt7::test
