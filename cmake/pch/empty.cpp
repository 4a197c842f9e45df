// The owner of a family's precompiled header compiles nothing of its own.
