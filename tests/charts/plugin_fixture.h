#pragma once
// A private program folder (mode 0700) with GrafDLL/ and GrafDLLInt/, into which a test
// copies the plug-ins it wants, with the permissions it wants.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>

namespace velq::test {

class ProgramFolder {
public:
    ProgramFolder() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "velq-plugins-XXXXXX").string();
        root_ = ::mkdtemp(pattern.data());
        std::filesystem::create_directory(root_ / "GrafDLL");
        std::filesystem::create_directory(root_ / "GrafDLLInt");
        ::chmod((root_ / "GrafDLL").c_str(), 0700);
        ::chmod((root_ / "GrafDLLInt").c_str(), 0700);
    }
    ~ProgramFolder() {
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    ProgramFolder(const ProgramFolder&) = delete;
    ProgramFolder& operator=(const ProgramFolder&) = delete;

    const std::filesystem::path& Path() const { return root_; }

    // Copies library into folder ("GrafDLL" or "GrafDLLInt") as name, with mode.
    std::filesystem::path Add(const char* library, const std::string& folder,
                              const std::string& name, unsigned mode = 0700) const {
        const auto target = root_ / folder / name;
        std::filesystem::copy_file(library, target,
                                   std::filesystem::copy_options::overwrite_existing);
        ::chmod(target.c_str(), mode);
        return target;
    }

private:
    std::filesystem::path root_;
};

} // namespace velq::test
