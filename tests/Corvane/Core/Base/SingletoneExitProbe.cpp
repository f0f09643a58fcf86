// Child process of the singleton tests: makes a few singletons and exits, so that their
// destruction at exit can be observed on standard output.
#include "Corvane/Core/Base/Singletone.h"

#include <cstdio>

namespace
{

class Container : public base::Singletone<Container>
{
public:
    ~Container() override { std::puts("~Container"); }
};

class Profiles : public base::Singletone<Profiles>
{
public:
    // The listed singleton must outlive this one: Container is made first in main, yet ~Profiles
    // prints before ~Container.
    std::vector<base::SingletoneBase*> GetDependedList() override { return {Container::Instance()}; }
    ~Profiles() override { std::puts("~Profiles"); }
};

class Prof : public base::Singletone<Prof>
{
public:
    std::vector<base::SingletoneBase*> GetDependedList() override { return {Profiles::Instance()}; }
    ~Prof() override { std::puts("~Prof"); }
};

class Unrelated : public base::Singletone<Unrelated>
{
public:
    ~Unrelated() override { std::puts("~Unrelated"); }
};

class Resources : public base::Singletone<Resources>
{
public:
    ~Resources() override
    {
        std::puts("~Resources");
        // Prof is already destroyed when this runs, so the line shows whether its instance pointer
        // was cleared.
        std::printf("after: %s\n", Prof::InstancePtr() ? "dangling" : "null");
    }
};

class App : public base::Singletone<App>
{
public:
    ~App() override { std::puts("~App"); }
};

} // namespace

int main()
{
    Container::Instance();
    Profiles::Instance();
    Prof::Instance();
    Unrelated::Instance();
    App::Instance();
    // Resources is first made here, after App, so the pair agrees with construction order.
    base::SingletoneBase::AddDependency(App::Instance(), Resources::Instance());
    // The destructors print only after main returns, so the mode is set before any of that output,
    // as setvbuf requires.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    return 0;
}
