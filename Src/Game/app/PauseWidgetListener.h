#pragma once

// The pause overlay's game: whether it is inactive now, and told when the overlay has faded out
// after the application came back.
class PauseWidgetListener
{
public:
    virtual bool IsGameInactive() const = 0;
    virtual void OnPauseWidgetClose() = 0;

protected:
    ~PauseWidgetListener() = default;
};
