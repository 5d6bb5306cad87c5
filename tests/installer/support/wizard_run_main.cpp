// Placeholder: replaced by the wizard runner.
int main() { return 0; }
