/*
 * Builds the registry of study types from plug-in libraries in two folders, calculation types
 * first and interactive ones after. Each library is opened, then its interface version and
 * declared study count are checked, and each registration index is filled into a zeroed record
 * that the host owns. A registration is kept only when its record is intact, every name is
 * terminated, its required level is within the chart level, and its code is non-empty and not
 * already taken. Kept types have their entry points looked up by name and hold a shared pointer to
 * their library. Problems are collected as messages and per-library records instead of stopping
 * the scan.
 */
#include "charts/studies/study_types.h"

#include "charts/studies/fixed_text.h"
#include "charts/studies/plugin_folder.h"

#include <cstring>

namespace velq {
namespace {

// On failure, the field's name goes into what so the caller can report which field was
// unterminated.
template <std::size_t N>
bool Terminated(const char (&field)[N], const char* name, std::string& what) {
    if (TerminatedText(field))
        return true;
    what = name;
    return false;
}

// Replaces each "%s" with a and copies every other character, so Format("x %s y", "a.dll") gives
// "x a.dll y". A '%' not followed by 's' is kept as it is.
std::string Format(const char* pattern, const std::string& a) {
    std::string out;
    for (const char* p = pattern; *p; ++p) {
        if (p[0] == '%' && p[1] == 's') {
            out += a;
            ++p;
        } else {
            out += *p;
        }
    }
    return out;
}

} // namespace

TTypeStudio::TTypeStudio() {
    // The record is zeroed so names the library leaves unwritten read as empty, and Lookup turns
    // empty names into null entry points without a message.
    std::memset(&Record, 0, sizeof Record);
}

std::string TTypeStudio::Code() const {
    // The code may fill its four bytes; every other name must be terminated.
    return std::string(BoundedText(Record.Code));
}

bool TTypeStudio::NamesTerminated(std::string& what) const {
    const TRegStudio& r = Record;
    if (!Terminated(r.Name, "Name", what) || !Terminated(r.ShortName, "ShortName", what) ||
        !Terminated(r.Description, "Description", what) ||
        !Terminated(r.InitName, "InitName", what) ||
        !Terminated(r.FinalizeName, "FinalizeName", what))
        return false;
    for (const auto& proc : r.StudyProcs)
        if (!Terminated(proc, "StudyProcs", what))
            return false;
    // Every line slot is checked, including slots left empty, because Resolve later reads the
    // first byte of each.
    for (const TRegLine& line : r.Lines) {
        if (!Terminated(line.LineName, "LineName", what) ||
            !Terminated(line.Caption, "Caption", what))
            return false;
        for (const auto& proc : line.Procs)
            if (!Terminated(proc, "Procs", what))
                return false;
    }
    for (const TRegParam& p : r.Params) {
        if (!Terminated(p.ParamName, "ParamName", what) ||
            !Terminated(p.Caption, "Caption", what) || !Terminated(p.Value, "Value", what) ||
            !Terminated(p.Extra, "Extra", what) || !Terminated(p.MinValue, "MinValue", what) ||
            !Terminated(p.MaxValue, "MaxValue", what) ||
            !Terminated(p.EditedElsewhere, "EditedElsewhere", what))
            return false;
    }
    return true;
}

void* TTypeStudio::Lookup(const char* name, std::vector<std::string>& messages) const {
    // An empty name marks an optional entry point: it resolves to null and adds no message. This
    // relies on NamesTerminated having checked the names, which LoadLibrary does before Resolve.
    if (name[0] == 0)
        return nullptr;
    void* address = Library ? Library->Symbol(name) : nullptr;
    if (address == nullptr)
        messages.push_back("GetProcAddress: " + std::string(name) + " non trovato nella DLL " +
                           LibraryName);
    return address;
}

template <class Fn> static Fn As(void* address) {
    return reinterpret_cast<Fn>(address);
}

void TTypeStudio::Resolve(std::vector<std::string>& messages) {
    Init = As<VelqInitFn>(Lookup(Record.InitName, messages));
    Finalize = As<VelqStudyProcFn>(Lookup(Record.FinalizeName, messages));
    // The lambda maps one array of names, indexed by the VELQ_PROC_ constants, onto one
    // TCalcProcEvent. It is used for the study-level set and for each line.
    auto resolve_set = [&](const char(*procs)[VELQ_NAME_LEN], TCalcProcEvent& set) {
        set.Reset = As<VelqStudyProcFn>(Lookup(procs[VELQ_PROC_RESET], messages));
        set.CheckReset = As<VelqCheckResetFn>(Lookup(procs[VELQ_PROC_CHECK_RESET], messages));
        set.CalcMany = As<VelqStudyProcFn>(Lookup(procs[VELQ_PROC_CALC_MANY], messages));
        set.Calc = As<VelqStudyProcFn>(Lookup(procs[VELQ_PROC_CALC], messages));
        set.LastReCalc = As<VelqStudyProcFn>(Lookup(procs[VELQ_PROC_LAST_RECALC], messages));
    };
    resolve_set(Record.StudyProcs, StudyProcs);
    // Cleared so that resolving again does not duplicate the line entries.
    LineProcs.clear();
    for (const TRegLine& line : Record.Lines) {
        // A line slot with an empty name is not a line and gets no entry.
        if (line.LineName[0] == 0)
            continue;
        TCalcProcEvent set;
        set.Name = std::string(BoundedText(line.LineName));
        resolve_set(line.Procs, set);
        LineProcs.push_back(std::move(set));
    }
}

const TCalcProcEvent* TTypeStudio::FindLineProcs(std::string_view line_name) const {
    // The search runs from the end, so when two lines share a name, the one registered last is
    // found.
    for (auto it = LineProcs.rbegin(); it != LineProcs.rend(); ++it)
        if (it->Name == line_name)
            return &*it;
    return nullptr;
}

TTypeInteractiveStudio::TTypeInteractiveStudio() {
    std::memset(&Extension, 0, sizeof Extension);
    std::memset(ExtensionSlack, 0, sizeof ExtensionSlack);
    // Base points at the host's own Record. A registration that writes a whole TRegStudio over
    // this area replaces Base, and LoadLibrary detects that.
    Extension.Base = &Record;
}

bool TTypeInteractiveStudio::NamesTerminated(std::string& what) const {
    const TRegInteractive& e = Extension;
    // The base names are checked first, then the interactive ones in order; the first failing
    // field is the one reported.
    return TTypeStudio::NamesTerminated(what) &&
           Terminated(e.ModifyPhaseName, "ModifyPhaseName", what) &&
           Terminated(e.ResetName, "ResetName", what) &&
           Terminated(e.MouseDownName, "MouseDownName", what) &&
           Terminated(e.MouseUpName, "MouseUpName", what) &&
           Terminated(e.DrawName, "DrawName", what) &&
           Terminated(e.DrawModifyName, "DrawModifyName", what) &&
           Terminated(e.DistPointName, "DistPointName", what) &&
           Terminated(e.SpareName, "SpareName", what);
}

void TTypeInteractiveStudio::Resolve(std::vector<std::string>& messages) {
    // The base entry points are resolved first, so their missing-name messages come before the
    // interactive ones.
    TTypeStudio::Resolve(messages);
    ModifyPhase = As<VelqModifyPhaseFn>(Lookup(Extension.ModifyPhaseName, messages));
    Reset = As<VelqInteractiveResetFn>(Lookup(Extension.ResetName, messages));
    InsPointMouseDown = As<VelqInsPointFn>(Lookup(Extension.MouseDownName, messages));
    InsPointMouseUp = As<VelqInsPointFn>(Lookup(Extension.MouseUpName, messages));
    Draw = As<VelqDrawFn>(Lookup(Extension.DrawName, messages));
    DrawModify = As<VelqDrawModifyFn>(Lookup(Extension.DrawModifyName, messages));
    DistPoint = As<VelqDistPointFn>(Lookup(Extension.DistPointName, messages));
    Spare = Lookup(Extension.SpareName, messages);
}

TTypeManager::TTypeManager(const std::filesystem::path& program_folder, int chart_level)
    : chart_level_(chart_level) {
    // The calculation folder is scanned first, so a code registered there wins over the same code
    // in the interactive folder, which is then ignored.
    ScanFolder(program_folder / "GrafDLL", false);
    ScanFolder(program_folder / "GrafDLLInt", true);
    // A single message is given when neither folder yielded a type, even if some libraries loaded.
    if (in_order_.empty())
        messages_.push_back("Non esistono studi grafici nella directory " +
                            program_folder.string());
}

TTypeManager::~TTypeManager() {
    // Types first: they hold the libraries, which are unmapped when the last owner goes.
    by_code_.clear();
    in_order_.clear();
    libraries_.clear();
}

const TTypeStudio* TTypeManager::FindType(std::string_view code) const {
    // The std::less<> comparator lets the map be searched with a string_view without building a
    // string.
    auto it = by_code_.find(code);
    return it == by_code_.end() ? nullptr : it->second;
}

const TTypeStudio* TTypeManager::TypeAt(std::size_t index) const {
    return index < in_order_.size() ? in_order_[index].get() : nullptr;
}

void TTypeManager::ScanFolder(const std::filesystem::path& folder, bool interactive) {
    for (const auto& path : ListPluginFiles(folder, messages_))
        LoadLibrary(path, interactive);
}

void TTypeManager::LoadLibrary(const std::filesystem::path& path, bool interactive) {
    PluginRecord record;
    record.path = path;
    const std::string file = path.filename().string();
    // refuse logs the text, marks the record as refused and stores the text in it. Each path calls
    // it once and returns straight away, because the record is moved into plugins_.
    auto refuse = [&](std::string text) {
        messages_.push_back(text);
        record.state = PluginState::Refused;
        record.error = std::move(text);
        plugins_.push_back(std::move(record));
    };

    std::string error;
    std::shared_ptr<StudyLibrary> library = StudyLibrary::Open(path.string(), error);
    if (!library)
        return refuse("Impossibile caricare la DLL " + path.parent_path().string() + "/" + file +
                      ". Errore: " + error);
    record.state = PluginState::Loaded;

    // The version is checked before any other code of the library runs.
    auto version =
        reinterpret_cast<VelqStudyAbiVersionFn>(library->Symbol(VELQ_EXPORT_ABI_VERSION));
    if (version == nullptr)
        return refuse(Format(VELQ_EXPORT_ABI_VERSION " non trovato nella DLL %s", file));
    const std::uint32_t abi = version();
    // Versions only append callback slots: a library built for an older one still runs.
    if (abi < VELQ_STUDY_ABI_OLDEST || abi > VELQ_STUDY_ABI_VERSION)
        return refuse("La DLL " + file + " usa l'interfaccia versione " + std::to_string(abi) +
                      ", attesa da " + std::to_string(VELQ_STUDY_ABI_OLDEST) + " a " +
                      std::to_string(VELQ_STUDY_ABI_VERSION));

    auto count_fn = reinterpret_cast<VelqGetIndicatorsCountFn>(library->Symbol(VELQ_EXPORT_COUNT));
    auto register_fn =
        reinterpret_cast<VelqGetIndicatorsoFn>(library->Symbol(VELQ_EXPORT_REGISTER));
    // When both exports are missing, the first message goes straight to messages_ and the second
    // goes through refuse. Both are shown, but the record keeps only the second.
    if (count_fn == nullptr || register_fn == nullptr) {
        std::string text;
        if (count_fn == nullptr)
            text = Format(VELQ_EXPORT_COUNT " non trovato nella DLL %s", file);
        if (register_fn == nullptr) {
            if (!text.empty()) {
                messages_.push_back(text);
            }
            text = Format(VELQ_EXPORT_REGISTER " non trovato nella DLL %s", file);
        }
        return refuse(text);
    }
    // A count below 0 or above kMaxIndexes (1024) is refused before any registration call is made.
    const std::int32_t count = count_fn();
    if (count < 0 || count > kMaxIndexes)
        return refuse("La DLL " + file + " dichiara un numero di studi non valido (" +
                      std::to_string(count) + ")");
    // Libraries are keyed by file name. Each type also holds its library, so the library stays
    // loaded while any of its types lives.
    libraries_[file] = library;

    for (std::int32_t index = 0; index < count; ++index) {
        std::unique_ptr<TTypeStudio> type;
        if (interactive)
            type = std::make_unique<TTypeInteractiveStudio>();
        else
            type = std::make_unique<TTypeStudio>();
        // Each index gets a fresh, zeroed type. A zero return from the registration export means
        // there is no study at that index, and it is skipped without a message.
        if (register_fn(index, type->RegistrationArea()) == 0)
            continue;
        // For an interactive type, a changed Base means the library wrote more than a
        // TRegInteractive, so the registration is refused.
        if (interactive &&
            static_cast<TTypeInteractiveStudio*>(type.get())->Extension.Base != &type->Record) {
            messages_.push_back("Registrazione " + std::to_string(index) + " della DLL " + file +
                                ": area di registrazione alterata, ignorata");
            continue;
        }
        std::string what;
        if (!type->NamesTerminated(what)) {
            messages_.push_back("Registrazione " + std::to_string(index) + " della DLL " + file +
                                ": testo non terminato nel campo " + what + ", ignorata");
            continue;
        }
        // Types whose required level is above the account's chart level are left out without a
        // message.
        if (type->Record.RequiredLevel > chart_level_)
            continue;
        const std::string code = type->Code();
        if (code.empty()) {
            messages_.push_back("Registrazione " + std::to_string(index) + " della DLL " + file +
                                ": codice vuoto, ignorata");
            continue;
        }
        // The first registration of a code wins; later ones are reported and ignored.
        if (by_code_.count(code) != 0) {
            messages_.push_back("Codice " + code + " gia' registrato: registrazione " +
                                std::to_string(index) + " della DLL " + file + " ignorata");
            continue;
        }
        // The library must be set before Resolve, because Lookup reads symbols through it.
        type->Library = library;
        type->LibraryName = file;
        type->Resolve(messages_);
        // by_code_ holds raw pointers to types owned by in_order_; the destructor clears it first.
        by_code_[code] = type.get();
        in_order_.push_back(std::move(type));
        ++record.types_registered;
    }
    // The library is marked Registered even when no index yielded a type; types_registered gives
    // the count.
    record.state = PluginState::Registered;
    plugins_.push_back(std::move(record));
}

} // namespace velq
