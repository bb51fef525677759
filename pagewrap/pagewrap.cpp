// Placeholder until the bank loader wrapper is written.
int main()
{
    return 0;
}
