"""Logs in to a running main as a screen reader user would, through AT-SPI.

usage: atspi_login.py <pid of main> <employee id> <password>

Finds the "Employee ID" and "Password" entries and the "Log In as Employee" button by their
accessible names and roles, fills the entries, presses the button, and waits for the journal
window "Brenvik Account". Exits 0 on success and 1 with the reason otherwise.
"""

import sys
import time

import pyatspi

ENTRY_ROLES = {pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY, pyatspi.ROLE_PASSWORD_TEXT}


def fail(message):
    print("FAIL: " + message, file=sys.stderr)
    sys.exit(1)


def wait_for(what, probe, timeout=30.0, explain=None):
    deadline = time.monotonic() + timeout
    while True:
        try:
            found = probe()
        except Exception:  # the tree changes under us while windows come and go
            found = None
        if found is not None:
            return found
        if time.monotonic() > deadline:
            fail("no %s within %d s%s" % (what, timeout, explain() if explain else ""))
        time.sleep(0.2)


def application(pid):
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.get_process_id() == pid:
            return app
    return None


def window(app, title):
    """The program's top-level window with this title; Qt gives a plain window the filler role."""
    for child in app:
        if child is not None and child.name == title:
            return child
    return None


def find(root, name, roles):
    return pyatspi.findDescendant(root, lambda a: a.name == name and a.getRole() in roles)


def describe(app):
    """The windows and message boxes of the program, to say what appeared instead."""
    shown = []
    for child in app:
        if child is None:
            continue
        text = "%s '%s'" % (child.getRoleName(), child.name)
        if child.getRole() == pyatspi.ROLE_ALERT:
            labels = pyatspi.findAllDescendants(child, lambda a: a.getRole() == pyatspi.ROLE_LABEL)
            text += ": " + " / ".join(label.name for label in labels)
        shown.append(text)
    return ", ".join(shown) or "nothing"


def fill(entry, text):
    entry.queryEditableText().setTextContents(text)


def press(button):
    action = button.queryAction()
    names = [action.getName(i) for i in range(action.nActions)]
    if "Press" not in names:
        fail("button '%s' offers no Press action, only %s" % (button.name, names))
    action.doAction(names.index("Press"))


def main():
    if len(sys.argv) != 4:
        fail("usage: atspi_login.py <pid of main> <employee id> <password>")
    pid, employee_id, password = int(sys.argv[1]), sys.argv[2], sys.argv[3]

    app = wait_for("program with pid %d on the accessibility bus" % pid, lambda: application(pid))
    login = wait_for("login window", lambda: window(app, "Login System"))
    id_entry = find(login, "Employee ID", ENTRY_ROLES)
    password_entry = find(login, "Password", ENTRY_ROLES)
    button = find(login, "Log In as Employee", {pyatspi.ROLE_PUSH_BUTTON})
    for what, found in (("Employee ID entry", id_entry), ("Password entry", password_entry),
                        ("Log In as Employee button", button)):
        if found is None:
            fail("the login window has no %s a screen reader can find" % what)
    if password_entry.getRole() != pyatspi.ROLE_PASSWORD_TEXT:
        fail("the Password entry is announced as %s, not as a password" %
             password_entry.getRoleName())

    fill(id_entry, employee_id)
    fill(password_entry, password)
    typed = id_entry.queryText().getText(0, -1)
    if typed != employee_id:
        fail("the Employee ID entry holds '%s' after setting '%s'" % (typed, employee_id))

    press(button)
    journal = wait_for("journal window 'Brenvik Account'", lambda: window(app, "Brenvik Account"),
                       explain=lambda: "; shown: " + describe(app))
    if not journal.getState().contains(pyatspi.STATE_SHOWING):
        fail("the journal window exists but is not showing")
    print("logged in through AT-SPI; the journal window is showing")


if __name__ == "__main__":
    main()
