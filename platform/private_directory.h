// A directory of this process's own beside a file's name: where a file is made new and whole before a rename.
#ifndef PLATFORM_PRIVATE_DIRECTORY_H_
#define PLATFORM_PRIVATE_DIRECTORY_H_

#include <string>

// Made new in a folder, under a name nobody held that starts with a given prefix, for its owner alone: nobody
// else can make, replace or link a name inside it, so a file made there is new and ours; and it is on the
// folder's file system, so a rename from it to a name in the folder replaces that name in one step, never what a
// link there points to. It goes, with whatever it holds, when the object does. While it lives its owner holds
// it (a lock on POSIX systems, an open handle on Windows), which the system lets go when the process ends
// however it ends: a directory of the prefix that nobody holds was left by a killed process and may go.
class PrivateDirectory {
  public:
    PrivateDirectory() = default;
    ~PrivateDirectory() { remove(); }
    PrivateDirectory(const PrivateDirectory&) = delete;
    PrivateDirectory& operator=(const PrivateDirectory&) = delete;

    // Makes it in folder (which must exist), first removing the directories of the prefix there that this user
    // owns and nobody holds. False with the system's reason ("Permission denied") in *reason.
    bool make(const std::string& folder, const std::string& prefix, std::string* reason);
    // Its path, "" until it is made and once it is removed.
    const std::string& path() const { return path_; }

    // Removes it and all it holds; nobody else can make a name in it, and the removal follows no link.
    void remove();

  private:
    std::string path_;
    // What holds it: a descriptor on POSIX systems, a handle on Windows; -1 or 0 when nothing does.
    long long hold_ = -1;
};

#endif  // PLATFORM_PRIVATE_DIRECTORY_H_
