#!/usr/bin/python3
"""Reads the accessibility tree of the running application over AT-SPI, for the accessibility tests.

One command a line on stdin, one JSON answer a line on stdout:
  tree       every object of the application's windows: role, name, states, attributes, depth,
             and for a paragraph or heading the text it reads
  focus      the focused object and its ancestors, innermost first
  press ROLE|NAME   the first object of that role and name does its first action, as a screen
             reader's "activate" does; answers {"pressed": <action name>}
A command answers {"error": ...} when the application is not on the bus (yet).
"""
import json
import sys

import pyatspi

APP_NAMES = ('ruvo', 'Ruvo', 'dev.ruvo.Ruvo')
# Web content sits in a separate process; its objects hang below the window's frame. Enough depth
# for the page's structure; the walk stops below it.
MAX_DEPTH = 60


def application():
    desktop = pyatspi.Registry.getDesktop(0)
    for app in desktop:
        try:
            if app is not None and app.name in APP_NAMES:
                return app
        except Exception:
            continue
    return None


# Objects whose own text a screen reader reads out line by line.
TEXT_ROLES = (pyatspi.ROLE_PARAGRAPH, pyatspi.ROLE_HEADING)


def text_of(obj):
    try:
        text = obj.queryText()
        return text.getText(0, text.characterCount)
    except Exception:
        return None


def describe(obj, depth):
    states = obj.getState()
    try:
        attributes = obj.get_attributes() or {}
    except Exception:
        attributes = {}
    node = {
        'role': obj.getRoleName(),
        'name': obj.name or '',
        'states': sorted(pyatspi.stateToString(s) for s in states.getStates()),
        'attributes': dict(attributes),
        'depth': depth,
    }
    if obj.getRole() in TEXT_ROLES:
        node['text'] = text_of(obj)
    return node


def walk(obj, depth, out):
    if obj is None or depth > MAX_DEPTH:
        return
    try:
        out.append(describe(obj, depth))
        count = obj.childCount
    except Exception:
        return
    for i in range(count):
        try:
            child = obj.getChildAtIndex(i)
        except Exception:
            continue
        walk(child, depth + 1, out)


def find_focused(obj, depth=0):
    """The deepest focused object below `obj`: the web view's containers are focused too."""
    if obj is None or depth > MAX_DEPTH:
        return None
    try:
        focused = obj.getState().contains(pyatspi.STATE_FOCUSED)
        # The menu bar's closed menus hold no focus worth the walk.
        if not focused and obj.getRole() == pyatspi.ROLE_MENU_BAR:
            return None
        count = obj.childCount
    except Exception:
        return None
    for i in range(count):
        try:
            found = find_focused(obj.getChildAtIndex(i), depth + 1)
        except Exception:
            found = None
        if found is not None:
            return found
    return obj if focused else None


def focus(app):
    found = find_focused(app)
    if found is None:
        return {'focused': None, 'ancestors': []}
    ancestors = []
    node = found
    while node is not None and len(ancestors) < MAX_DEPTH:
        try:
            ancestors.append({'role': node.getRoleName(), 'name': node.name or ''})
            node = node.parent
        except Exception:
            break
    return {'focused': ancestors[0], 'ancestors': ancestors[1:]}


def find(obj, role, name, depth=0):
    if obj is None or depth > MAX_DEPTH:
        return None
    try:
        if obj.getRoleName() == role and (obj.name or '') == name:
            return obj
        count = obj.childCount
    except Exception:
        return None
    for i in range(count):
        try:
            found = find(obj.getChildAtIndex(i), role, name, depth + 1)
        except Exception:
            found = None
        if found is not None:
            return found
    return None


def press(app, argument):
    role, _, name = argument.partition('|')
    target = find(app, role, name)
    if target is None:
        return {'error': f'no {role} named {name!r}'}
    action = target.queryAction()
    if action.nActions == 0:
        return {'error': f'the {role} {name!r} has no action'}
    name = action.getName(0)
    try:
        action.doAction(0)
    except Exception as error:
        # An object the action takes off the page (a stand-in's control) can answer only with an
        # error; the caller looks for what the action did.
        return {'pressed': name, 'answer': f'{type(error).__name__}: {error}'}
    return {'pressed': name}


def answer(command):
    app = application()
    if app is None:
        return {'error': 'the application is not on the accessibility bus'}
    if command == 'tree':
        out = []
        walk(app, 0, out)
        return {'nodes': out}
    if command == 'focus':
        return focus(app)
    if command.startswith('press '):
        return press(app, command[len('press '):])
    return {'error': f'unknown command {command!r}'}


def main():
    for line in sys.stdin:
        command = line.strip()
        if not command:
            continue
        try:
            result = answer(command)
        except Exception as error:  # a dying object answers with a D-Bus error: report, keep going
            result = {'error': f'{type(error).__name__}: {error}'}
        sys.stdout.write(json.dumps(result) + '\n')
        sys.stdout.flush()


if __name__ == '__main__':
    main()
