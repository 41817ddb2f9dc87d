// The program of a layer check: it is only linked, never run. The whole layer
// is linked with nothing but the layers it declares, so that every symbol it
// uses must come from one of them.
int main() { return 0; }
