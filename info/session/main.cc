// Program entry of the reader.
int main() { return 1; }
