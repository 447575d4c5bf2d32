"""Prints the accessibility tree of the running Quorvanel window, as a screen reader sees it through the
AT-SPI registry, and checks it.

usage: accessible_tree.py window SOURCE DESTINATION
         the window is a frame named Quorvanel; every control on screen has a name and the expected
         kind; the quality is a spin button with its value and range; nothing hidden (the picture
         holder) is among the frame's children; the two path fields hold the file the program was
         started with and the destination derived from it.
       accessible_tree.py dialog
         the open dialog is up, and its preview button is named.
       accessible_tree.py preview TITLE
         the preview window is a frame named TITLE, its picture an image described by side and its
         status line a label holding the JPEG's size as text; pressing the quality's up arrow (through
         its accessible action) changes that text, with one change of the label's value (the new size in
         bytes) when the encoding ends.
(exit status 0 when the tree is as expected, 1 when not)
"""
import sys
import time

from gi.repository import GLib

import pyatspi

# What each control on screen is called and what kind it is, as at-spi names the kinds.
EXPECTED = [
    ("label", "Imagen BMP"),
    ("label", "Destino (JPEG)"),
    ("label", "% Calidad"),
    ("text", "Imagen BMP"),
    ("push button", "Seleccionar el fichero BMP"),
    ("text", "Destino (JPEG)"),
    ("push button", "Convertir"),
    ("push button", "Vista previa"),
    ("spin button", "% Calidad"),
    ("push button", "Aumentar la calidad"),
    ("push button", "Disminuir la calidad"),
    ("link", "https://quorvanel.example/"),
]
WAIT_SECONDS = 20


def find_application(name):
    desktop = pyatspi.Registry.getDesktop(0)
    deadline = time.monotonic() + WAIT_SECONDS
    while time.monotonic() < deadline:
        for application in desktop:
            if application is not None and application.name == name and application.childCount > 0:
                return application
        time.sleep(0.2)
    return None


def showing_nodes(node, depth=0):
    """Yields (depth, node, text) for the node and every descendant on screen."""
    if not node.getState().contains(pyatspi.STATE_SHOWING):
        return
    try:
        text = node.queryText().getText(0, -1)
    except NotImplementedError:
        text = None
    yield depth, node, text
    for child in node:
        if child is not None:
            yield from showing_nodes(child, depth + 1)


def print_tree(nodes):
    for depth, node, text in nodes:
        shown = "" if text is None else f"  text={text!r}"
        print(f"{'  ' * depth}{node.getRoleName()} {node.name!r}{shown}")


def wait_for_node(application, role, name):
    """The first showing node of that role and name, once it appears."""
    deadline = time.monotonic() + WAIT_SECONDS
    while time.monotonic() < deadline:
        for _, node, _ in showing_nodes(application):
            if node.getRoleName() == role and node.name == name:
                return node
        time.sleep(0.2)
    return None


def check_window(application, source, destination):
    nodes = list(showing_nodes(application))
    print_tree(nodes)

    failures = []
    frames = [child for child in application if child is not None and child.name == "Quorvanel"]
    if len(frames) != 1 or frames[0].getRoleName() != "frame":
        roles = [frame.getRoleName() for frame in frames]
        failures.append(f"expected one frame named 'Quorvanel', found {roles}")
    else:
        for child in frames[0]:
            if child is None or not child.getState().contains(pyatspi.STATE_SHOWING):
                kind = "nothing" if child is None else f"a hidden {child.getRoleName()}"
                failures.append(f"the frame holds {kind} among its children")
    seen = [(node.getRoleName(), node.name) for _, node, _ in nodes]
    for expected in EXPECTED:
        if seen.count(expected) != 1:
            failures.append(f"expected one {expected[0]} named {expected[1]!r}, found {seen.count(expected)}")
    for _, node, _ in nodes:
        if not node.name:
            failures.append(f"a {node.getRoleName()} has no name")
    texts = {node.name: text for _, node, text in nodes if node.getRoleName() == "text"}
    if texts.get("Imagen BMP") != source:
        failures.append(f"Imagen BMP holds {texts.get('Imagen BMP')!r}, expected {source!r}")
    if texts.get("Destino (JPEG)") != destination:
        failures.append(f"Destino (JPEG) holds {texts.get('Destino (JPEG)')!r}, expected {destination!r}")
    for _, node, _ in nodes:
        if (node.getRoleName(), node.name) == ("spin button", "% Calidad"):
            value = node.queryValue()
            found = (value.currentValue, value.minimumValue, value.maximumValue)
            if found != (60, 1, 100):
                failures.append(f"% Calidad has value, minimum and maximum {found}, expected (60, 1, 100)")
    return failures


def check_dialog(application):
    button = wait_for_node(application, "push button", "Preview")
    if button is None:
        print_tree(list(showing_nodes(application)))
        return ["no push button named 'Preview' appeared (is the open dialog up?)"]
    print(f"found {button.getRoleName()} {button.name!r} in {button.parent.getRoleName()} {button.parent.name!r}")
    return []


def text_of(node):
    return node.queryText().getText(0, -1)


def wait_for_text(node, test):
    deadline = time.monotonic() + WAIT_SECONDS
    while time.monotonic() < deadline:
        if test(text_of(node)):
            return True
        time.sleep(0.2)
    return False


def check_preview(application, title):
    failures = []
    frame = wait_for_node(application, "frame", title)
    picture = wait_for_node(application, "image", "Imagen antes y después")
    status = wait_for_node(application, "label", "Tamaño del JPEG")
    print_tree(list(showing_nodes(frame)) if frame else list(showing_nodes(application)))
    if frame is None:
        return [f"no frame named {title!r} appeared"]
    if picture is None or "derecha: el JPEG" not in picture.description:
        found = None if picture is None else picture.description
        failures.append(f"expected an image 'Imagen antes y después' described by side, found {found!r}")
    if status is None:
        return failures + ["no label 'Tamaño del JPEG' appeared"]
    encoded = lambda text: text.startswith("JPEG: ") and "Codificando" not in text
    if not wait_for_text(status, encoded):
        return failures + [f"the status line holds {text_of(status)!r}, expected the JPEG's size"]
    before = text_of(status)
    print(f"status: {before!r}")

    heard = []

    def listener(event):
        if event.source == status:
            heard.append(status.queryValue().currentValue)

    # The quality's up arrow, pressed as a screen reader's user would.
    up = wait_for_node(application, "push button", "Aumentar la calidad")
    if up is None:
        return failures + ["no push button 'Aumentar la calidad'"]
    pyatspi.Registry.registerEventListener(listener, "object:property-change:accessible-value")
    up.queryAction().doAction(0)
    deadline = time.monotonic() + WAIT_SECONDS

    def stop_when_heard():
        if heard or time.monotonic() > deadline:
            pyatspi.Registry.stop()
            return False
        return True

    GLib.timeout_add(100, stop_when_heard)
    pyatspi.Registry.start()
    pyatspi.Registry.deregisterEventListener(listener, "object:property-change:accessible-value")
    after = text_of(status)
    print(f"status after Up: {after!r}")
    if after == before or not encoded(after):
        failures.append(f"the status line did not follow the quality: {after!r}")
    size = int(after.split(" ")[1].replace(".", "")) if encoded(after) else None
    print(f"value changes heard: {heard!r}")
    if heard != [size]:
        failures.append(f"expected one change of value to the new size {size}, heard {heard!r}")
    return failures


def main():
    application = find_application("Quorvanel")
    if application is None:
        print("FAIL: Quorvanel did not appear in the accessibility registry")
        return 1
    if sys.argv[1] == "window":
        failures = check_window(application, sys.argv[2], sys.argv[3])
    elif sys.argv[1] == "preview":
        failures = check_preview(application, sys.argv[2])
    else:
        failures = check_dialog(application)
    for failure in failures:
        print(f"FAIL: {failure}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
