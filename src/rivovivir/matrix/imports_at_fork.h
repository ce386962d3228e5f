// Forks and the imports of numpy and scipy. A child of fork() has only the
// thread that forked: an import that another thread had under way at that
// moment never ends there, and the child's first use of that module (the
// matrix classes', or an import statement's) would wait for it forever.
#pragma once

namespace rv {

// From now on, os.fork() first waits until the imports of numpy, scipy and
// scipy.sparse under way on other threads have ended. Throws PythonError.
void wait_for_imports_at_fork();

}  // namespace rv
