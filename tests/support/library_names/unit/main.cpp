// Runs b.cpp of the library that shows what a unit changes.
void unitB();

int main() { unitB(); }
