// DOS-style file access on Linux, in one include: names and drives
// (dosfs_paths), DOS error numbers (dosfs_errors), buffered and random
// files (dosfs_file), the lock between nodes (dosfs_lock), and whole-file
// replacement and appends (dosfs_replace, dosfs_temp).
#pragma once

#include "igm/dosfs_errors.h"
#include "igm/dosfs_file.h"
#include "igm/dosfs_lock.h"
#include "igm/dosfs_paths.h"
#include "igm/dosfs_replace.h"
#include "igm/dosfs_temp.h"
