#!/usr/bin/python3
"""Reads the accessibility tree of the running application over AT-SPI, for the accessibility tests.

One command a line on stdin, one JSON answer a line on stdout:
  tree       every object of the application's windows: role, name, states, attributes, depth
  focus      the focused object and its ancestors, innermost first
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


def describe(obj, depth):
    states = obj.getState()
    try:
        attributes = obj.get_attributes() or {}
    except Exception:
        attributes = {}
    return {
        'role': obj.getRoleName(),
        'name': obj.name or '',
        'states': sorted(pyatspi.stateToString(s) for s in states.getStates()),
        'attributes': dict(attributes),
        'depth': depth,
    }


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
