#pragma once
// One study library mapped with dlopen; unmapped when the last owner lets it go.
#include <memory>
#include <string>

namespace velq {

class StudyLibrary {
public:
    // nullptr and the loader's message in error when the file cannot be mapped.
    static std::shared_ptr<StudyLibrary> Open(const std::string& path, std::string& error);
    ~StudyLibrary();
    StudyLibrary(const StudyLibrary&) = delete;
    StudyLibrary& operator=(const StudyLibrary&) = delete;

    // Address of an exported symbol, or nullptr.
    void* Symbol(const char* name) const;
    const std::string& FileName() const { return file_name_; }

private:
    StudyLibrary(void* handle, std::string file_name)
        : handle_(handle), file_name_(std::move(file_name)) {}
    void* handle_;
    std::string file_name_;
};

} // namespace velq
