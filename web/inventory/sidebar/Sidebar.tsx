// The left column: search, navigation, the tree of groups and servers with drag and drop, and the
// account footer. Every change goes to the store first, then to the one cloud row it touches.
import { useCallback, useEffect, useMemo, useState, type ReactNode } from "react";
import { useLocation, useNavigate } from "react-router";
import { Cloud, Code, CornerLeftUp, FolderPlus, PanelLeft, Plus, Search, Settings, Terminal } from "lucide-react";
import { readStoredText, writeStoredText } from "../../shell/preferenceStorage";
import { useAppStore } from "../../shell/store";
import type { Server } from "../records";
import { ServerEditorModal } from "../ServerEditorModal";
import { serverRoute } from "../serverDisplay";
import { DROP_ROOT, type DropTarget } from "./dropTarget";
import { GroupContextMenu } from "./GroupContextMenu";
import { createGroup, deleteServerWithConfirmation, recolourGroup, renameGroup } from "./groupEdits";
import { GroupNameDialog } from "./GroupNameDialog";
import { GroupHeader, EmptyGroupHint } from "./GroupSection";
import { clampSidebarWidth, DEFAULT_SIDEBAR_WIDTH, parseSidebarWidth, SIDEBAR_WIDTH_KEY } from "./layout";
import { handleDropOnGroup, moveGroup } from "./moves";
import { ServerContextMenu } from "./ServerContextMenu";
import { ServerListItem } from "./ServerListItem";
import { refusalOf, useCloudRefusals } from "../../cloud/refusals";
import { placeServers, sameId, treeOf } from "./tree";
import { layoutTree, UNGROUPED_KEY, type TreeRow } from "./treeRows";
import { useDragAndDrop, type DragItem } from "./useDragAndDrop";
import { VirtualTree } from "./VirtualTree";

export { UNGROUPED_KEY };

type EditorState = { mode: "closed" } | { mode: "add" } | { mode: "edit"; server: Server };

/** What a drop does; a drop on nothing, or of a group on itself, does nothing. */
export function applyDrop(item: DragItem, target: DropTarget | null): void {
  if (!target) return;
  if (item.kind === "group") {
    if (target.kind === "root") moveGroup(item.id, null);
    else if (!sameId(target.id, item.id)) moveGroup(item.id, target.id);
    return;
  }
  if (target.kind === "root") handleDropOnGroup(item.id, null);
  else if (target.id !== "") handleDropOnGroup(item.id, target.id);
}

function NavEntry({ label, icon, accent, active, onClick, trailing }: {
  label: string;
  icon: ReactNode;
  accent: string;
  active: boolean;
  onClick: () => void;
  trailing?: ReactNode;
}) {
  return (
    <button
      type="button"
      aria-current={active ? "page" : undefined}
      className={`flex h-7 w-full items-center gap-2 border-l-2 px-3 text-left font-mono text-[11px] ${
        active ? "text-[var(--text)]" : "border-transparent text-muted hover:bg-card"
      }`}
      style={active ? { borderColor: accent, background: `color-mix(in srgb, ${accent} 8%, transparent)` } : undefined}
      onClick={onClick}
    >
      <span style={{ color: accent }}>{icon}</span>
      <span className="flex-1">{label}</span>
      {trailing}
    </button>
  );
}

export function Sidebar() {
  const servers = useAppStore((s) => s.servers);
  const groups = useAppStore((s) => s.groups);
  const activeServerId = useAppStore((s) => s.activeServerId);
  const search = useAppStore((s) => s.sidebarSearch);
  const refusals = useCloudRefusals((s) => s.refusals);
  const userEmail = useAppStore((s) => s.userEmail);
  const syncStatus = useAppStore((s) => s.syncStatus);
  const sidebarOpen = useAppStore((s) => s.sidebarOpen);
  const { setActiveServer, setSidebarSearch, toggleSidebar } = useAppStore.getState();
  const navigate = useNavigate();
  const location = useLocation();

  const [collapsed, setCollapsed] = useState<Record<string, boolean>>({});
  const [editor, setEditor] = useState<EditorState>({ mode: "closed" });
  const [newGroup, setNewGroup] = useState({ open: false, name: "", error: "" });
  const [rename, setRename] = useState<{ groupId: string; name: string; error: string } | null>(null);
  const [serverMenu, setServerMenu] = useState<{ x: number; y: number; server: Server } | null>(null);
  const [groupMenu, setGroupMenu] = useState<{ x: number; y: number; groupId: string } | null>(null);
  const [width, setWidth] = useState(() => parseSidebarWidth(readStoredText(SIDEBAR_WIDTH_KEY)));
  const [resizing, setResizing] = useState(false);
  const { drag, hover, startPress } = useDragAndDrop(applyDrop);

  const placed = useMemo(() => placeServers(servers, groups), [servers, groups]);
  const tree = useMemo(() => treeOf(placed, search), [placed, search]);
  const showUngrouped = tree.ungrouped.length > 0 || groups.length > 0;
  const layout = useMemo(
    () => layoutTree(tree, { isCollapsed: (key, hasParent) => collapsed[key] ?? hasParent, showUngrouped }),
    [tree, collapsed, showUngrouped],
  );

  useEffect(() => {
    if (!resizing) return;
    let latest = width;
    const move = (event: MouseEvent) => {
      latest = clampSidebarWidth(event.clientX);
      setWidth(latest);
    };
    const up = () => {
      setResizing(false);
      writeStoredText(SIDEBAR_WIDTH_KEY, String(latest));
    };
    const body = document.body.style;
    const previous = { cursor: body.cursor, userSelect: body.userSelect };
    body.cursor = "col-resize";
    body.userSelect = "none";
    window.addEventListener("mousemove", move);
    window.addEventListener("mouseup", up);
    return () => {
      window.removeEventListener("mousemove", move);
      window.removeEventListener("mouseup", up);
      body.cursor = previous.cursor;
      body.userSelect = previous.userSelect;
    };
    // The width at press time seeds `latest`; moves update it without restarting the effect.
  }, [resizing]);

  const closeServerMenu = useCallback(() => setServerMenu(null), []);
  const closeGroupMenu = useCallback(() => setGroupMenu(null), []);

  if (!sidebarOpen) return null;

  const toggle = (key: string, hasParent: boolean) =>
    setCollapsed((flags) => ({ ...flags, [key]: !(flags[key] ?? hasParent) }));

  const openServer = (server: Server) => {
    setActiveServer(server.id);
    navigate(serverRoute(server));
  };

  const renderServer = (server: Server): ReactNode => (
    <ServerListItem
      server={server}
      selected={server.id === activeServerId}
      refusal={refusalOf(refusals, "server", server.id)}
      onSelect={() => setActiveServer(server.id)}
      onOpen={() => openServer(server)}
      onContextMenu={(event) => setServerMenu({ x: event.clientX, y: event.clientY, server })}
      onPointerDown={(event) => startPress(event, { kind: "server", id: server.id, label: server.name })}
    />
  );

  // Nested groups start collapsed; every group drawn at the top level, whatever its `parentId`
  // says, starts expanded.
  const renderRow = (row: TreeRow): ReactNode => {
    if (row.kind === "server") return renderServer(row.server);
    if (row.kind === "empty") return <EmptyGroupHint />;
    const group = row.node?.group;
    const key = group ? group.id : UNGROUPED_KEY;
    return (
      <GroupHeader
        group={group}
        label={group ? group.name : "Ungrouped"}
        collapsed={row.collapsed}
        serverCount={row.serverCount}
        onToggle={() => toggle(key, row.hasParent)}
        onPointerDown={group ? (event) => startPress(event, { kind: "group", id: group.id, label: group.name }) : undefined}
        onContextMenu={group ? (event) => setGroupMenu({ x: event.clientX, y: event.clientY, groupId: group.id }) : undefined}
      />
    );
  };

  const submitNewGroup = () => {
    const error = createGroup(newGroup.name);
    setNewGroup(error === null ? { open: false, name: "", error: "" } : { ...newGroup, error });
  };

  const submitRename = () => {
    if (!rename) return;
    const error = renameGroup(rename.groupId, rename.name);
    setRename(error === null ? null : { ...rename, error });
  };

  const menuGroup = groupMenu ? groups.find((group) => group.id === groupMenu.groupId) : undefined;
  const rootHover = hover?.kind === "root";
  const emailName = userEmail ? userEmail.split("@")[0] : "Vintral";
  const initial = (userEmail ? userEmail.charAt(0) : "Vintral".charAt(0)).toUpperCase();

  return (
    <aside
      aria-label="Servers"
      className="sidebar-nav relative flex h-full shrink-0 flex-col border-r border-border bg-panel"
      style={{ width }}
    >
      <div className="titlebar-drag flex h-8 shrink-0 items-center justify-end pl-3 pr-2">
        <div className="titlebar-no-drag flex items-center gap-1.5">
          <button
            type="button"
            title="New Group"
            aria-label="New Group"
            className="text-muted hover:text-[var(--text)]"
            onClick={() => setNewGroup({ open: true, name: "", error: "" })}
          >
            <FolderPlus size={16} />
          </button>
          <button
            type="button"
            title="Add Server"
            aria-label="Add Server"
            className="text-muted hover:text-[var(--text)]"
            onClick={() => setEditor({ mode: "add" })}
          >
            <Plus size={16} />
          </button>
          <button type="button" title="Hide sidebar" aria-label="Hide sidebar" className="text-muted hover:text-[var(--text)]" onClick={toggleSidebar}>
            <PanelLeft size={16} />
          </button>
        </div>
      </div>

      <div className="px-2 pb-2">
        <div className="flex h-7 items-center gap-1.5 rounded border border-border bg-card px-2">
          <Search size={11} className="text-faint" />
          <input
            type="search"
            aria-label="Search servers"
            placeholder="Search servers..."
            className="min-w-0 flex-1 bg-transparent font-mono text-[11px] text-[var(--text)] outline-none"
            value={search}
            onChange={(event) => setSidebarSearch(event.target.value)}
          />
        </div>
      </div>

      <nav className="pb-2">
        <NavEntry
          label="Vintral Cloud"
          icon={<Cloud size={12} />}
          accent="var(--green)"
          active={location.pathname === "/cloud"}
          onClick={() => navigate("/cloud")}
          trailing={
            <span
              data-testid="cloud-sync-dot"
              data-synced={syncStatus === "synced"}
              className="h-1.5 w-1.5 rounded-full"
              style={
                syncStatus === "synced"
                  ? { background: "var(--green)", boxShadow: "0 0 6px var(--green-glow)" }
                  : { background: "var(--text-faint)" }
              }
            />
          }
        />
        <NavEntry
          label="Command Library"
          icon={<Code size={12} />}
          accent="var(--blue)"
          active={location.pathname === "/commands"}
          onClick={() => navigate("/commands")}
        />
      </nav>

      <div
        role="tree"
        aria-label="Server groups"
        {...{ [DROP_ROOT]: "true" }}
        className={`flex min-h-0 flex-1 flex-col ${rootHover ? "bg-[var(--green-dim)]/30" : ""}`}
      >
        {drag?.kind === "group" && (
          <div
            {...{ [DROP_ROOT]: "true" }}
            className={`mx-2 mb-1 flex shrink-0 items-center gap-1.5 rounded border border-dashed border-green px-2 py-1 font-mono text-[10px] text-green ${
              rootHover ? "bg-[var(--green-dim)] outline-1 outline-dashed outline-green" : ""
            }`}
          >
            <CornerLeftUp size={11} /> Top Level
          </div>
        )}
        <VirtualTree
          className="min-h-0 flex-1 overflow-y-auto pb-2"
          layout={layout}
          highlightedGroupId={hover?.kind === "group" ? hover.id : null}
          renderRow={renderRow}
          footer={
            servers.length === 0 &&
            search === "" && (
              <div className="flex flex-col items-center gap-2 py-8 opacity-40">
                <Terminal size={20} className="text-faint" />
                <span className="font-mono text-[10px] text-faint">No servers yet</span>
              </div>
            )
          }
        />
      </div>

      <button
        type="button"
        className="flex h-10 shrink-0 items-center gap-2 border-t border-border px-3 text-left hover:bg-card"
        onClick={() => navigate("/settings")}
      >
        <span className="flex h-6 w-6 items-center justify-center rounded-full bg-[var(--green-dim)] font-mono text-[11px] text-green">
          {initial}
        </span>
        <span className="min-w-0 flex-1 truncate font-mono text-[11px] text-muted">{emailName}</span>
        <Settings size={12} className="text-faint" />
      </button>

      <div
        role="separator"
        aria-orientation="vertical"
        title="Drag to resize · double-click to reset"
        className={`sidebar-resize-handle absolute right-0 top-0 h-full w-1.5 ${
          resizing ? "bg-green/40" : "hover:bg-[var(--green-dim)]"
        }`}
        onMouseDown={(event) => {
          event.preventDefault();
          setResizing(true);
        }}
        onDoubleClick={() => {
          setWidth(DEFAULT_SIDEBAR_WIDTH);
          writeStoredText(SIDEBAR_WIDTH_KEY, String(DEFAULT_SIDEBAR_WIDTH));
        }}
      />

      {drag && (
        <div
          className="pointer-events-none fixed z-[100] rounded border border-green bg-panel px-2 py-0.5 font-mono text-[10px] text-[var(--text)]"
          style={{ left: drag.x + 12, top: drag.y + 12 }}
        >
          {drag.label}
        </div>
      )}

      {serverMenu && (
        <ServerContextMenu
          x={serverMenu.x}
          y={serverMenu.y}
          server={serverMenu.server}
          onClose={closeServerMenu}
          onOpen={() => {
            navigate(serverRoute(serverMenu.server));
            setServerMenu(null);
          }}
          onEdit={() => {
            setEditor({ mode: "edit", server: serverMenu.server });
            setServerMenu(null);
          }}
          onDelete={() => {
            const server = serverMenu.server;
            setServerMenu(null);
            void deleteServerWithConfirmation(server);
          }}
        />
      )}

      {groupMenu && menuGroup && (
        <GroupContextMenu
          x={groupMenu.x}
          y={groupMenu.y}
          group={menuGroup}
          groups={groups}
          onClose={closeGroupMenu}
          onPick={(parentId) => {
            moveGroup(menuGroup.id, parentId);
            setGroupMenu(null);
          }}
          onRename={() => {
            setGroupMenu(null);
            setRename({ groupId: menuGroup.id, name: menuGroup.name, error: "" });
          }}
          onPickColour={(colour) => recolourGroup(menuGroup.id, colour)}
        />
      )}

      <GroupNameDialog
        open={newGroup.open}
        name={newGroup.name}
        error={newGroup.error}
        onChange={(name) => setNewGroup({ ...newGroup, name, error: "" })}
        onSubmit={submitNewGroup}
        onCancel={() => setNewGroup({ ...newGroup, open: false })}
      />
      <GroupNameDialog
        open={rename !== null}
        name={rename?.name ?? ""}
        error={rename?.error ?? ""}
        title="Rename Group"
        submitLabel="Rename"
        onChange={(name) => rename && setRename({ ...rename, name, error: "" })}
        onSubmit={submitRename}
        onCancel={() => setRename(null)}
      />

      <ServerEditorModal
        isOpen={editor.mode !== "closed"}
        onClose={() => setEditor({ mode: "closed" })}
        editServer={editor.mode === "edit" ? editor.server : undefined}
      />
    </aside>
  );
}
