#include "charts/studies/study_library.h"

#include <dlfcn.h>
#include <filesystem>

namespace velq {

std::shared_ptr<StudyLibrary> StudyLibrary::Open(const std::string& path, std::string& error) {
    ::dlerror();
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* text = ::dlerror();
        error = text ? text : "errore sconosciuto";
        return nullptr;
    }
    return std::shared_ptr<StudyLibrary>(
        new StudyLibrary(handle, std::filesystem::path(path).filename().string()));
}

StudyLibrary::~StudyLibrary() {
    // A failure to unmap at exit changes nothing for the program; nothing to report to.
    ::dlclose(handle_);
}

void* StudyLibrary::Symbol(const char* name) const {
    return ::dlsym(handle_, name);
}

} // namespace velq
