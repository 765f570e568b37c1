#pragma once

class QPushButton;

// Enter and the keypad's Enter click the button while it has the focus, as
// Space does. The button does not become a default button: Enter pressed
// anywhere else in the window still does nothing.
void ClickOnEnter(QPushButton& button);
