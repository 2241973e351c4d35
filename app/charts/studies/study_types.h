#pragma once
// The registry of study types: what the plug-in libraries of GrafDLL/ and GrafDLLInt/
// register, with their entry points resolved. Built once at start, read-only afterwards.
#include "charts/studies/study_library.h"
#include "plugin-contract/velq_study_abi.h"

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace velq {

// One set of the five computing entry points; Name is the line name (empty for the
// study-level set). Each address is null when unnamed or not exported.
struct TCalcProcEvent {
    std::string Name;
    VelqStudyProcFn Reset = nullptr;
    VelqCheckResetFn CheckReset = nullptr;
    VelqStudyProcFn CalcMany = nullptr;
    VelqStudyProcFn Calc = nullptr;
    VelqStudyProcFn LastReCalc = nullptr;
};

class TTypeStudio {
public:
    TTypeStudio();
    virtual ~TTypeStudio() = default;
    TTypeStudio(const TTypeStudio&) = delete;
    TTypeStudio& operator=(const TTypeStudio&) = delete;

    virtual bool IsInteractive() const { return false; }
    // The area handed to the library's registration export.
    virtual void* RegistrationArea() { return &Record; }
    // Checks that every name of the filled record is zero-terminated; the field's name
    // in what on failure.
    virtual bool NamesTerminated(std::string& what) const;
    // Looks up every named entry point; each missing name adds one message.
    virtual void Resolve(std::vector<std::string>& messages);

    std::string Code() const;
    const TCalcProcEvent* FindLineProcs(std::string_view line_name) const;

    std::shared_ptr<StudyLibrary> Library;
    std::string LibraryName;
    TRegStudio Record;
    VelqInitFn Init = nullptr;
    VelqStudyProcFn Finalize = nullptr;
    TCalcProcEvent StudyProcs;
    std::vector<TCalcProcEvent> LineProcs;

protected:
    void* Lookup(const char* name, std::vector<std::string>& messages) const;
};

class TTypeInteractiveStudio : public TTypeStudio {
public:
    TTypeInteractiveStudio();
    bool IsInteractive() const override { return true; }
    void* RegistrationArea() override { return &Extension; }
    bool NamesTerminated(std::string& what) const override;
    void Resolve(std::vector<std::string>& messages) override;

    TRegInteractive Extension;
    // A calculation library dropped into GrafDLLInt writes a whole TRegStudio here: the
    // area is that large so the write stays in memory the host owns (and Base, overwritten,
    // then refuses the registration).
    unsigned char ExtensionSlack[sizeof(TRegStudio) - sizeof(TRegInteractive)];
    VelqModifyPhaseFn ModifyPhase = nullptr;
    VelqInteractiveResetFn Reset = nullptr;
    VelqInsPointFn InsPointMouseDown = nullptr;
    VelqInsPointFn InsPointMouseUp = nullptr;
    VelqDrawFn Draw = nullptr;
    VelqDrawModifyFn DrawModify = nullptr;
    VelqDistPointFn DistPoint = nullptr;
    void* Spare = nullptr;
};

// Where one library got to while being loaded (shown per plug-in when something failed).
enum class PluginState { Found, Refused, Loaded, Registered };

struct PluginRecord {
    std::filesystem::path path;
    PluginState state = PluginState::Found;
    int types_registered = 0;
    std::string error;
};

class TTypeManager {
public:
    // Scans program_folder/GrafDLL (calculation types) then program_folder/GrafDLLInt
    // (interactive types). chart_level: the account's chart level (999 when unknown).
    TTypeManager(const std::filesystem::path& program_folder, int chart_level);
    ~TTypeManager();
    TTypeManager(const TTypeManager&) = delete;
    TTypeManager& operator=(const TTypeManager&) = delete;

    const TTypeStudio* FindType(std::string_view code) const;
    const TTypeStudio* TypeAt(std::size_t index) const;
    std::size_t Count() const { return in_order_.size(); }

    // Every problem met while loading, in order (the UI shows each in a message box).
    const std::vector<std::string>& Messages() const { return messages_; }
    const std::vector<PluginRecord>& Plugins() const { return plugins_; }

    // Upper bound on what GetIndicatorsCount may report.
    static constexpr int kMaxIndexes = 1024;

private:
    void ScanFolder(const std::filesystem::path& folder, bool interactive);
    void LoadLibrary(const std::filesystem::path& path, bool interactive);

    int chart_level_;
    std::vector<std::unique_ptr<TTypeStudio>> in_order_;
    std::map<std::string, TTypeStudio*, std::less<>> by_code_;
    std::map<std::string, std::shared_ptr<StudyLibrary>> libraries_;
    std::vector<std::string> messages_;
    std::vector<PluginRecord> plugins_;
};

} // namespace velq
