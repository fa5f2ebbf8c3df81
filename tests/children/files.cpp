// Child program for the file queries as an unprivileged user.
//   files <path>...   when started as root, first drops to the account
//                     "nobody"; then prints "<Exists> <ReadAccess>" per path
#include "ZEQKel.h"

#include <grp.h>
#include <unistd.h>

#include <cstdio>

static bool DropPrivileges()
{
    const gid_t nobodyGroup = 65534;
    const uid_t nobody = 65534;
    return setgroups(0, nullptr) == 0 && setgid(nobodyGroup) == 0 && setuid(nobody) == 0;
}

int main(int argc, char** argv)
{
    if (geteuid() == 0 && !DropPrivileges())
    {
        std::printf("cannot drop privileges\n");
        return 2;
    }
    for (int i = 1; i < argc; ++i)
    {
        const ZEQKelString path(argv[i]);
        std::printf("%d %d\n", ZEQKelFile::Exists(path) ? 1 : 0,
                    ZEQKelFile::ReadAccess(path) ? 1 : 0);
    }
    return 0;
}
