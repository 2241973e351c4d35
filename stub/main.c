/* Dormio: a placeholder program that exits successfully at once. */
int main(void) { return 0; }
