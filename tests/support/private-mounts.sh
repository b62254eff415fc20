#!/bin/sh
# Runs a test program in a mount namespace of its own, where its tests may mount small file
# systems (a full disk, a read-only folder) without touching the machine's mounts. Where that is
# refused (not root, or no unshare), the program runs as it is and those tests skip, saying why.
if [ "$(id -u)" = 0 ] && unshare -m --propagation private true 2>/dev/null; then
  exec env TESSARA_PRIVATE_MOUNTS=1 unshare -m --propagation private "$@"
fi
exec "$@"
