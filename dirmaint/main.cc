// Program entry of the dir-file tool.
int main() { return 1; }
