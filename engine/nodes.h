// The navigation graph. The module's creatures do not navigate, so no graph
// is ever loaded: every question is answered as for an empty graph.
#pragma once

#include "common/vector.h"

class CBaseEntity;

constexpr int NO_NODE = -1;  // FindNearestNode's answer when there is no node

class CGraph {
public:
    void InitGraph() {}
    // Loading and building a graph: always "not done".
    int FLoadGraph(const char* mapName);
    int AllocNodes();
    int CheckNODFile(const char* mapName);
    int FSetGraphPointers();
    void ShowNodeConnections(int node);
    int FindNearestNode(const Vector& origin, CBaseEntity* entity);
    int FindNearestNode(const Vector& origin, int nodeType);

    // Links between nodes; with no graph there are none, so entity removal
    // has nothing to unlink.
    int m_cLinks = 0;
};

extern CGraph WorldGraph;
