/*
 * Holds the library's single state object, built on first use.
 */
#include "shell/base/shellstate.h"

namespace qwt::shell {

ShellState& State() {
    static ShellState state;
    return state;
}

}  // namespace qwt::shell
