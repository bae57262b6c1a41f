// A directory of this process's own beside a file's name: where a file is made new and whole before a rename.
#ifndef PLATFORM_PRIVATE_DIRECTORY_H_
#define PLATFORM_PRIVATE_DIRECTORY_H_

#include <filesystem>
#include <string>
#include <system_error>

// Made new in a folder, under a name nobody held that starts with a given prefix, for its owner alone: nobody
// else can make, replace or link a name inside it, so a file made there is new and ours; and it is on the
// folder's file system, so a rename from it to a name in the folder replaces that name in one step, never what a
// link there points to. It goes, with whatever it holds, when the object does.
class PrivateDirectory {
  public:
    PrivateDirectory() = default;
    ~PrivateDirectory() { remove(); }
    PrivateDirectory(const PrivateDirectory&) = delete;
    PrivateDirectory& operator=(const PrivateDirectory&) = delete;

    // Makes it in folder (which must exist). False with the system's reason ("Permission denied") in *reason.
    bool make(const std::string& folder, const std::string& prefix, std::string* reason);
    // Its path, "" until it is made and once it is removed.
    const std::string& path() const { return path_; }

    // Removes it and all it holds; nobody else can make a name in it, and remove_all follows no link.
    void remove() {
        if (path_.empty()) return;
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
        path_.clear();
    }

  private:
    std::string path_;
};

#endif  // PLATFORM_PRIVATE_DIRECTORY_H_
