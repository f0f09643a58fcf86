#pragma once

#include <functional>
#include <string>
#include <vector>

constexpr long NSAlertFirstButtonReturn = 1000;

// A modal alert over SDL's message box: the message, the informative text below it and the buttons
// in the order added, the first the default. Where no box can be shown (no real video driver) the
// alert is written to the error output and its first button answers; a scripted run writes it to
// the standard output and answers what the script's "answer" step gave. Tests put a presenter in
// the box's place.
class NSAlert
{
public:
    // The index of the pressed button.
    using Presenter = std::function<long(const std::string& message, const std::string& informative,
                                         const std::vector<std::string>& buttons)>;

    void setMessageText(std::string text) { m_message = std::move(text); }
    void setInformativeText(std::string text) { m_informative = std::move(text); }
    void addButtonWithTitle(std::string title) { m_buttons.push_back(std::move(title)); }

    // NSAlertFirstButtonReturn + the index of the pressed button.
    long runModal();

    // Null puts the message box back.
    static void setPresenterForTesting(Presenter presenter);

private:
    std::string m_message;
    std::string m_informative;
    std::vector<std::string> m_buttons;
};
