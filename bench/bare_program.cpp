// The trivial program a hand-over is measured against: linked like a board
// program, it starts and ends without doing anything.
int main() { return 0; }
