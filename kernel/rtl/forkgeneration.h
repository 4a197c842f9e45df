#pragma once
// A count of the forks that made this process: every child a fork makes sees it one higher than
// its parent did, so that whatever a process keeps drawn ahead (random bytes, id seeds) can tell
// it is now a child and must draw its own rather than repeat its parent's.

namespace qwt {

unsigned ForkGeneration();

}  // namespace qwt
