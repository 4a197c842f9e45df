// Placeholder until the calculation benchmark is written.
int main() { return 0; }
