# shellcheck shell=bash
# Sourced by scripts/test.sh. Mounts a small tmpfs for the tests that need a file system
# that really fills up (saving, the location file, encryption and copying on a full
# disk). The mount lives in a mount namespace of its own, held by one sleeping process:
# nothing outside the run sees it, and it vanishes with that process when the run ends.
# The tests reach it through the process's view of the file system,
# /proc/<pid>/root/<folder>, exported as QUENLARK_TEST_FULL_FS. Where this cannot be done
# the tests that need it skip themselves and say why.

fullfs_prepare() {
    if [ "$(id -u)" -ne 0 ] || ! command -v unshare >/dev/null; then
        echo "fullfs.sh: not root or no unshare, no small file system (the full-disk tests will be skipped)"
        return 0
    fi
    local dir
    dir=$(mktemp -d "${TMPDIR:-/tmp}/quenlark-fullfs.XXXXXX")
    # 4 MiB: room for the tests' records, small enough to fill in a moment.
    # shellcheck disable=SC2016 # $1 is expanded by the inner shell, which gets the folder.
    unshare --mount --propagation private /bin/sh -c \
        'mount -t tmpfs -o size=4m,nr_inodes=4096,mode=1777 quenlark-full "$1" && echo mounted && exec sleep 86400' \
        sh "$dir" >"$dir.out" 2>&1 &
    local pid=$!
    at_exit "kill $pid 2>/dev/null; wait $pid 2>/dev/null; rmdir '$dir'; rm -f '$dir.out'"
    local _
    for _ in $(seq 1 50); do
        grep -q mounted "$dir.out" 2>/dev/null && break
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    if ! grep -q mounted "$dir.out" 2>/dev/null || [ ! -d "/proc/$pid/root$dir" ]; then
        echo "fullfs.sh: the small file system could not be mounted (the full-disk tests will be skipped):"
        sed 's/^/  /' "$dir.out" 2>/dev/null
        return 0
    fi
    export QUENLARK_TEST_FULL_FS="/proc/$pid/root$dir"
    echo "fullfs.sh: a 4 MiB tmpfs for the full-disk tests at $QUENLARK_TEST_FULL_FS"
}

fullfs_prepare
