// The program's entry point: picks a backend and hands over to the engine.
int main() { return 0; }
